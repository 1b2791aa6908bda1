#pragma once

#include <QIcon>
#include <QWidget>

// A picture box that holds a picture, such as the main window's hidden icon
// holders picNotify1 to picNotify4. It relays the window messages the shell
// sends it (see NotifyIconMessage) as mouse moves, the way the windowing
// runtime delivers a callback message numbered WM_MOUSEMOVE: X is the
// message's lParam low word in pixels, given in twips.
class PictureBox final : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent = nullptr);

    QIcon Picture() const { return m_picture; }
    // Every assignment raises Change, also of the same picture.
    void setPicture(const QIcon &Picture);

Q_SIGNALS:
    void Change();
    void DblClick();
    // X and Y in twips.
    void MouseMove(int Button, int Shift, float X, float Y);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QIcon m_picture;
};
