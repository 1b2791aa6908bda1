/*
 * Keeps the process's icons under increasing integer keys and mirrors each add, modify and remove
 * into the area passed in. Each entry watches its owner's destruction and removes itself from the
 * area then. The areas report clicks by key; deliver turns each click into a NotifyIconMessage
 * sent straight to the owner.
 */
#include "platform/shell/NotifyIconTable.h"

#include "platform/shell/NotifyArea.h"
#include "platform/shell/NotifyIconMessage.h"

#include <QCoreApplication>
#include <QWidget>

#include <cstring>

NotifyIconTable &NotifyIconTable::instance()
{
    static NotifyIconTable table;
    return table;
}

std::map<int, NotifyIconTable::Entry>::iterator NotifyIconTable::find(const QWidget *hWnd, std::uint32_t uID)
{
    // A linear scan, because the map is keyed by the area key and not by owner and identifier.
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->second.hWnd == hWnd && it->second.uID == uID)
            return it;
    }
    return m_entries.end();
}

void NotifyIconTable::apply(Entry &entry, const NOTIFYICONDATA &data)
{
    // A field changes only when its flag is set; for example, a modify with only NIF_TIP keeps the
    // old icon and callback message.
    if (data.uFlags & NIF_MESSAGE) {
        entry.hasMessage = true;
        entry.uCallbackMessage = data.uCallbackMessage;
    }
    if (data.uFlags & NIF_ICON)
        entry.icon = data.hIcon;
    if (data.uFlags & NIF_TIP)
        entry.tip = QString::fromLatin1(data.szTip, static_cast<qsizetype>(strnlen(data.szTip, sizeof data.szTip)));
}

NotifyArea::Icon NotifyIconTable::view(const Entry &entry)
{
    return NotifyArea::Icon{entry.hWnd, entry.uID, entry.icon, entry.tip};
}

bool NotifyIconTable::add(NotifyArea &area, const NOTIFYICONDATA &data)
{
    // A null owner, a duplicate owner and identifier, or a missing area refuses the add before
    // anything is stored.
    if (!data.hWnd || find(data.hWnd, data.uID) != m_entries.end() || !area.isAvailable())
        return false;
    // Keys only grow, so a removed key is never handed to a later icon.
    const int key = m_nextKey++;
    Entry &entry = m_entries[key];
    entry.hWnd = data.hWnd;
    entry.uID = data.uID;
    apply(entry, data);
    // An icon whose owner is destroyed goes with it: nobody could answer its clicks.
    entry.ownerGone = QObject::connect(data.hWnd, &QObject::destroyed, [this, key] {
        auto it = m_entries.find(key);
        if (it != m_entries.end()) {
            m_entries.erase(it);
            NotifyArea::instance().remove(key);
        }
    });
    // The entry is stored before the area shows it, so a click that arrives during show finds it.
    area.show(key, view(entry));
    return true;
}

bool NotifyIconTable::modify(NotifyArea &area, const NOTIFYICONDATA &data)
{
    auto it = find(data.hWnd, data.uID);
    // A null owner fails even if an entry with a vanished owner would match.
    if (!data.hWnd || it == m_entries.end())
        return false;
    apply(it->second, data);
    area.update(it->first, view(it->second));
    return true;
}

void NotifyIconTable::erase(std::map<int, Entry>::iterator it)
{
    // Disconnecting first means the owner's later destruction does no work for this key.
    QObject::disconnect(it->second.ownerGone);
    m_entries.erase(it);
}

bool NotifyIconTable::remove(NotifyArea &area, const QWidget *hWnd, std::uint32_t uID)
{
    auto it = find(hWnd, uID);
    if (!hWnd || it == m_entries.end())
        return false;
    // The key is saved because erase invalidates the iterator.
    const int key = it->first;
    erase(it);
    area.remove(key);
    return true;
}

void NotifyIconTable::clear(NotifyArea &area)
{
    while (!m_entries.empty()) {
        // Each round takes the first entry afresh, because erase invalidates iterators.
        const int key = m_entries.begin()->first;
        erase(m_entries.begin());
        area.remove(key);
    }
}

bool NotifyIconTable::anyShown(const NotifyArea &area) const
{
    for (const auto &[key, entry] : m_entries) {
        // Stops at the first visible icon; entries the area no longer shows do not count.
        if (area.isShown(key))
            return true;
    }
    return false;
}

void NotifyIconTable::deliver(int key, std::uint32_t mouseMessage)
{
    auto it = m_entries.find(key);
    // A click on an icon that never got NIF_MESSAGE, or whose owner is gone, is dropped.
    if (it == m_entries.end() || !it->second.hasMessage || !it->second.hWnd)
        return;
    // The owner's handler may remove icons, this one included: take what is needed first.
    QPointer<QWidget> owner = it->second.hWnd;
    NotifyIconMessage message(it->second.uCallbackMessage, it->second.uID, mouseMessage);
    // sendEvent runs the owner's handler before it returns; the owner pointer and the message are
    // local copies, so they stay valid if the handler removes this entry.
    QCoreApplication::sendEvent(owner.data(), &message);
}
