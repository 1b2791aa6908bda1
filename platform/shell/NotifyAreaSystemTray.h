#pragma once

#include "platform/shell/NotifyArea.h"

#include <QSystemTrayIcon>

#include <map>
#include <vector>

// The notification area through QSystemTrayIcon (StatusNotifierItem or
// XEmbed, whichever the desktop offers). Qt reports whole clicks, so each is
// delivered as the mouse messages the Windows shell sends for it.
class NotifyAreaSystemTray final : public NotifyArea {
public:
    ~NotifyAreaSystemTray() override;

    bool isAvailable() const override;
    void show(int key, const Icon &icon) override;
    void update(int key, const Icon &icon) override;
    void remove(int key) override;
    bool isShown(int key) const override;
    bool bringToForeground(QWidget *window) override;

    // The mouse messages, in order, for one activation.
    static std::vector<std::uint32_t> mouseMessagesFor(QSystemTrayIcon::ActivationReason reason);

private:
    void apply(QSystemTrayIcon &trayIcon, const Icon &icon);

    std::map<int, QPointer<QSystemTrayIcon>> m_icons;
    QIcon m_blank; // the image of icons given none
};
