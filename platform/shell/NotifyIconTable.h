#pragma once

#include "platform/shell/NotifyArea.h"
#include "platform/shell/NotifyIcon.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <map>

// The shell's table of the process's icons, keyed by owner window and
// identifier. Each icon the table holds has been handed to the notification
// area under its key.
class NotifyIconTable final {
public:
    static NotifyIconTable &instance();

    bool add(NotifyArea &area, const NOTIFYICONDATA &data);
    bool modify(NotifyArea &area, const NOTIFYICONDATA &data);
    bool remove(NotifyArea &area, const QWidget *hWnd, std::uint32_t uID);
    // Removes every icon from the area and forgets it.
    void clear(NotifyArea &area);

    bool anyShown(const NotifyArea &area) const;
    void deliver(int key, std::uint32_t mouseMessage);

private:
    struct Entry {
        QPointer<QWidget> hWnd;
        std::uint32_t uID = 0;
        bool hasMessage = false;
        std::uint32_t uCallbackMessage = 0;
        QIcon icon;
        QString tip;
        QMetaObject::Connection ownerGone;
    };

    std::map<int, Entry>::iterator find(const QWidget *hWnd, std::uint32_t uID);
    static void apply(Entry &entry, const NOTIFYICONDATA &data);
    static NotifyArea::Icon view(const Entry &entry);
    void erase(std::map<int, Entry>::iterator it);

    std::map<int, Entry> m_entries;
    int m_nextKey = 1;
};
