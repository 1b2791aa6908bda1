#include "platform/shell/NotifyArea.h"

#include "platform/shell/NotifyAreaSystemTray.h"
#include "platform/shell/NotifyIconTable.h"

namespace {
std::shared_ptr<NotifyArea> &current()
{
    static std::shared_ptr<NotifyArea> area;
    return area;
}
} // namespace

NotifyArea &NotifyArea::instance()
{
    if (!current())
        current() = std::make_shared<NotifyAreaSystemTray>();
    return *current();
}

void NotifyArea::setInstance(std::shared_ptr<NotifyArea> area)
{
    if (current())
        NotifyIconTable::instance().clear(*current());
    current() = std::move(area);
}

bool NotifyArea::anyIconShown() { return NotifyIconTable::instance().anyShown(instance()); }

void NotifyArea::deliverMouseMessage(int key, std::uint32_t mouseMessage)
{
    NotifyIconTable::instance().deliver(key, mouseMessage);
}
