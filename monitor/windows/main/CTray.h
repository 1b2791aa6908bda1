#pragma once

#include "monitor/windows/main/PictureBox.h"
#include "platform/shell/NotifyIcon.h"

#include <QObject>
#include <QPointer>
#include <QString>

// One icon in the notification area, bound to an owner picture box: the
// box's picture is the icon's image, and the shell's mouse notifications
// reach the box as mouse moves, which become the six events below.
// All instances use identifier 1; the shell tells them apart by owner.
class CTray final : public QObject {
    Q_OBJECT
public:
    CTray();
    // Removes the icon, then lets go of the owner.
    ~CTray() override;

    // Write-only: binds the owner. Nothing is sent to the shell.
    void setPicBox(PictureBox *PicBox);

    // The 64-character tip field: the text, a NUL, then blanks.
    QString TipText() const;
    // Keeps at most 63 characters so the NUL always fits, then sends a modify
    // (whose answer is ignored: an icon not shown only keeps the tip).
    void setTipText(const QString &TipText);

    // False without an owner; otherwise the shell's answer to the add.
    bool ShowIcon();
    void DeleteIcon();

    // Set while an event handler runs; notifications arriving then are dropped.
    bool busy() const { return m_busy; }

Q_SIGNALS:
    void RButtonDown();
    void RButtonUp();
    void RButtonDblClick();
    void LButtonDown();
    void LButtonUp();
    void LButtonDblClick();

private:
    bool send(std::uint32_t command);
    void PicBox_Change();
    void PicBox_DblClick();
    void PicBox_MouseMove(int Button, int Shift, float X, float Y);

    QPointer<PictureBox> m_picBox;
    QMetaObject::Connection m_change;
    QMetaObject::Connection m_dblClick;
    QMetaObject::Connection m_mouseMove;
    NOTIFYICONDATA m_nid;
    bool m_busy = false;
};
