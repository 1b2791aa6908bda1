/*
 * Keeps a test's icons in a map ordered by key, so icons() lists them in key order. click finds an
 * icon by owner and identifier and feeds its key back through the real delivery path.
 */
#include "platform/shell/NotifyAreaStandIn.h"

void NotifyAreaStandIn::show(int key, const Icon &icon) { m_icons[key] = icon; }

void NotifyAreaStandIn::update(int key, const Icon &icon)
{
    // Unlike show, an unknown key is ignored here, not added.
    if (m_icons.count(key))
        m_icons[key] = icon;
}

void NotifyAreaStandIn::remove(int key) { m_icons.erase(key); }

// Recorded icons count as hidden while the area is marked unavailable.
bool NotifyAreaStandIn::isShown(int key) const { return m_available && m_icons.count(key) != 0; }

bool NotifyAreaStandIn::bringToForeground(QWidget *window)
{
    m_foreground.append(window);
    // Every call is recorded, null included; only a null window fails, and a hidden window does
    // not.
    return window != nullptr;
}

QList<NotifyArea::Icon> NotifyAreaStandIn::icons() const
{
    QList<Icon> shown;
    for (const auto &[key, icon] : m_icons)
        shown.append(icon);
    return shown;
}

const NotifyArea::Icon *NotifyAreaStandIn::find(const QWidget *owner, std::uint32_t uID) const
{
    for (const auto &[key, icon] : m_icons) {
        if (icon.owner == owner && icon.uID == uID)
            return &icon;
    }
    return nullptr;
}

bool NotifyAreaStandIn::click(const QWidget *owner, std::uint32_t uID, std::uint32_t mouseMessage)
{
    for (const auto &[key, icon] : m_icons) {
        if (icon.owner == owner && icon.uID == uID) {
            // The key is copied and the loop ends right after delivery: the owner's handler may
            // delete this icon, which erases the map entry being iterated.
            const int shownKey = key;
            deliverMouseMessage(shownKey, mouseMessage);
            return true;
        }
    }
    return false;
}
