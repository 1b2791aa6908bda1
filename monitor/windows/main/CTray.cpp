/*
 * Keeps one notification-area icon in step with an owner picture box. setPicBox binds the owner
 * and subscribes to its change, double-click and mouse-move events. Every shell call goes through
 * send, which refreshes the owner handle first. The shell's notifications arrive as the box's
 * mouse moves and are decoded from X into one of six signals; a busy flag drops those that come
 * while a handler runs.
 */
#include "monitor/windows/main/CTray.h"

#include "platform/runtime/Runtime.h"

#include <cmath>
#include <cstring>

CTray::CTray()
{
    m_nid.cbSize = NOTIFYICONDATA_SIZE;
    m_nid.uID = 1;
    m_nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    // The shell posts its notifications as mouse moves to the owner, which is why PicBox_MouseMove
    // decodes them.
    m_nid.uCallbackMessage = WM_MOUSEMOVE;
}

CTray::~CTray()
{
    // Deleted while the owner is still bound, so the delete names the same owner the add did.
    DeleteIcon();
    setPicBox(nullptr);
}

void CTray::setPicBox(PictureBox *PicBox)
{
    // Dropped first so that an earlier owner's events no longer reach this instance once it is
    // rebound.
    QObject::disconnect(m_change);
    QObject::disconnect(m_dblClick);
    QObject::disconnect(m_mouseMove);
    m_picBox = PicBox;
    m_nid.hWnd = PicBox;
    m_nid.hIcon = PicBox ? PicBox->Picture() : QIcon();
    if (!PicBox)
        return;
    m_change = connect(PicBox, &PictureBox::Change, this, &CTray::PicBox_Change);
    m_dblClick = connect(PicBox, &PictureBox::DblClick, this, &CTray::PicBox_DblClick);
    m_mouseMove = connect(PicBox, &PictureBox::MouseMove, this, &CTray::PicBox_MouseMove);
}

QString CTray::TipText() const { return QString::fromLatin1(m_nid.szTip, sizeof m_nid.szTip); }

void CTray::setTipText(const QString &TipText)
{
    const QByteArray text = TipText.left(63).toLatin1();
    std::memset(m_nid.szTip, ' ', sizeof m_nid.szTip);
    std::memcpy(m_nid.szTip, text.constData(), static_cast<std::size_t>(text.size()));
    // For "Hi", bytes 0 and 1 hold the text, byte 2 the NUL, and the rest stay blank.
    m_nid.szTip[text.size()] = '\0';
    send(NIM_MODIFY);
}

bool CTray::ShowIcon()
{
    if (!m_picBox)
        return false;
    return send(NIM_ADD);
}

void CTray::DeleteIcon() { send(NIM_DELETE); }

bool CTray::send(std::uint32_t command)
{
    // An owner destroyed meanwhile must not be named to the shell.
    m_nid.hWnd = m_picBox.data();
    return Shell_NotifyIconA(command, &m_nid);
}

void CTray::PicBox_Change()
{
    m_nid.hIcon = m_picBox ? m_picBox->Picture() : QIcon();
    send(NIM_MODIFY);
}

void CTray::PicBox_DblClick() { Q_EMIT LButtonDblClick(); }

void CTray::PicBox_MouseMove(int Button, int Shift, float X, float Y)
{
    // The shell's callback arrives as a mouse move whose X, in pixels, is the mouse message.
    const double message = std::nearbyint(static_cast<double>(X) / vb::TwipsPerPixelX);
    if (m_busy)
        return;
    m_busy = true;
    // A handler may release this very instance; clear the flag only if it is still there.
    struct Release {
        QPointer<CTray> tray;
        ~Release()
        {
            if (tray)
                tray->m_busy = false;
        }
    } release{this};
    if (message == WM_LBUTTONDOWN) {
        Q_EMIT LButtonDown();
    } else if (message == WM_LBUTTONUP) {
        Q_EMIT LButtonUp();
    } else if (message == WM_LBUTTONDBLCLK) {
        Q_EMIT LButtonDblClick();
    } else if (message == WM_RBUTTONDOWN) {
        Q_EMIT RButtonDown();
    } else if (message == WM_RBUTTONUP) {
        // The owner is brought to the foreground before the handlers run.
        SetForegroundWindow(m_picBox.data());
        Q_EMIT RButtonUp();
    } else if (message == WM_RBUTTONDBLCLK) {
        Q_EMIT RButtonDblClick();
    }
}
