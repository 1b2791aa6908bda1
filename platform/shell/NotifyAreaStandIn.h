#pragma once

#include "platform/shell/NotifyArea.h"

#include <QList>

#include <map>

// A notification area for tests: it may or may not exist, records what is
// shown and which windows were brought to the foreground, and lets a test
// click an icon.
class NotifyAreaStandIn final : public NotifyArea {
public:
    explicit NotifyAreaStandIn(bool available = true) : m_available(available) {}

    void setAvailable(bool available) { m_available = available; }

    bool isAvailable() const override { return m_available; }
    void show(int key, const Icon &icon) override;
    void update(int key, const Icon &icon) override;
    void remove(int key) override;
    bool isShown(int key) const override;
    bool bringToForeground(QWidget *window) override;

    // The icons shown now, in the order of their keys.
    QList<Icon> icons() const;
    // The icon of this owner and identifier; nullptr when it is not shown.
    const Icon *find(const QWidget *owner, std::uint32_t uID) const;
    // Sends the mouse message of a click on that icon to its owner. Returns
    // false when no such icon is shown.
    bool click(const QWidget *owner, std::uint32_t uID, std::uint32_t mouseMessage);
    // Every window handed to bringToForeground, in order.
    const QList<QWidget *> &foregroundWindows() const { return m_foreground; }

private:
    bool m_available = true;
    std::map<int, Icon> m_icons;
    QList<QWidget *> m_foreground;
};
