/*
 * Holds the notification area in use in a service that defaults to the system tray. It routes the
 * static queries and the areas' click reports through the shell's icon table.
 */
#include "platform/shell/NotifyArea.h"

#include "platform/runtime/Service.h"
#include "platform/shell/NotifyAreaSystemTray.h"
#include "platform/shell/NotifyIconTable.h"

namespace {
vb::Service<NotifyArea> &notifyAreas()
{
    // An area taken out of use forgets the icons shown in it.
    static vb::Service<NotifyArea> area([] { return std::make_shared<NotifyAreaSystemTray>(); },
                                        [](NotifyArea &old) { NotifyIconTable::instance().clear(old); });
    return area;
}
} // namespace

NotifyArea &NotifyArea::instance() { return notifyAreas().get(); }

void NotifyArea::setInstance(std::shared_ptr<NotifyArea> area) { notifyAreas().set(std::move(area)); }

// Only icons in the table count, and only when the current area reports them visible.
bool NotifyArea::anyIconShown() { return NotifyIconTable::instance().anyShown(instance()); }

void NotifyArea::deliverMouseMessage(int key, std::uint32_t mouseMessage)
{
    NotifyIconTable::instance().deliver(key, mouseMessage);
}
