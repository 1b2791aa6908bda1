/*
 * Gives the hidden tray-icon holders a picture, repaints it and raises Change on every assignment.
 * It turns the shell's notify messages into MouseMove signals and double clicks into DblClick.
 */
#include "monitor/windows/main/PictureBox.h"

#include "platform/runtime/Runtime.h"
#include "platform/shell/NotifyIcon.h"
#include "platform/shell/NotifyIconMessage.h"

#include <QMouseEvent>
#include <QPainter>

PictureBox::PictureBox(QWidget *parent) : QWidget(parent) {}

void PictureBox::setPicture(const QIcon &Picture)
{
    m_picture = Picture;
    update();
    Q_EMIT Change();
}

bool PictureBox::event(QEvent *event)
{
    if (event->type() == NotifyIconMessage::eventType()) {
        const auto *message = static_cast<NotifyIconMessage *>(event);
        if (message->message() == WM_MOUSEMOVE) {
            // The x coordinate comes from the low 16 bits of lParam.
            const int x = static_cast<int>(message->lParam() & 0xFFFF);
            // The y coordinate comes from the bits above the low 16.
            const int y = static_cast<int>(message->lParam() >> 16);
            Q_EMIT MouseMove(0, 0, static_cast<float>(vb::toTwips(x)), static_cast<float>(vb::toTwips(y)));
        }
        // Every notify message is taken as handled here, whatever its number, so none of them
        // reaches QWidget::event.
        return true;
    }
    return QWidget::event(event);
}

void PictureBox::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    const QList<QSize> sizes = m_picture.availableSizes();
    // An icon that reports no sizes is drawn at 16 x 16.
    const QSize size = sizes.isEmpty() ? QSize(16, 16) : sizes.first();
    painter.drawPixmap(0, 0, m_picture.pixmap(size));
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    Q_EMIT DblClick();
    QWidget::mouseDoubleClickEvent(event);
}
