/*
 * Passes Shell_NotifyIconA to the process's icon table together with the area now in use.
 * SetForegroundWindow goes to that same area.
 */
#include "platform/shell/NotifyIcon.h"

#include "platform/shell/NotifyArea.h"
#include "platform/shell/NotifyIconTable.h"

#include <QWidget>

bool Shell_NotifyIconA(std::uint32_t dwMessage, NOTIFYICONDATA *lpData)
{
    if (!lpData)
        return false;
    NotifyArea &area = NotifyArea::instance();
    NotifyIconTable &table = NotifyIconTable::instance();
    switch (dwMessage) {
    case NIM_ADD:
        return table.add(area, *lpData);
    case NIM_MODIFY:
        return table.modify(area, *lpData);
    case NIM_DELETE:
        // A delete looks only at the owner and identifier; the record's other fields are ignored.
        return table.remove(area, lpData->hWnd, lpData->uID);
    default:
        return false;
    }
}

bool SetForegroundWindow(QWidget *hWnd)
{
    if (!hWnd)
        return false;
    // A child widget brings forward its top-level window.
    return NotifyArea::instance().bringToForeground(hWnd->window());
}
