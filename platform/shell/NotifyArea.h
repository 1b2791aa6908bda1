#pragma once

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

// The desktop's notification area as Shell_NotifyIconA uses it. The shell keeps
// the table of icons (owner, identifier, callback message) and tells the area
// which icons to show; the area reports the user's clicks back by key.
class NotifyArea {
public:
    // What one icon shows.
    struct Icon {
        QPointer<QWidget> owner;
        std::uint32_t uID = 0;
        QIcon icon;
        QString tip;
    };

    virtual ~NotifyArea() = default;

    // False when the desktop offers no notification area.
    virtual bool isAvailable() const = 0;
    virtual void show(int key, const Icon &icon) = 0;
    virtual void update(int key, const Icon &icon) = 0;
    virtual void remove(int key) = 0;
    // True while the icon is actually visible in the notification area.
    virtual bool isShown(int key) const = 0;
    // SetForegroundWindow's work for a top-level window.
    virtual bool bringToForeground(QWidget *window) = 0;

    // The area in use: the desktop's system tray unless a test set another.
    // Setting one (nullptr restores the system tray) forgets every icon shown.
    static NotifyArea &instance();
    static void setInstance(std::shared_ptr<NotifyArea> area);

    // True while at least one icon of this process is visible in the area.
    static bool anyIconShown();

protected:
    // Implementations call this for each mouse message (WM_LBUTTONDOWN ...) of
    // a click on the icon with this key; the owner gets it as its callback
    // message. Unknown keys are ignored.
    static void deliverMouseMessage(int key, std::uint32_t mouseMessage);
};
