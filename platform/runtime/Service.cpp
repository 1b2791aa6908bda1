/*
 * Registers every live ServiceSlot in a function-local list, joined on construction and left on
 * destruction, so resetServices resets each in turn.
 */
#include "platform/runtime/Service.h"

#include <algorithm>
#include <vector>

namespace vb {

namespace {
std::vector<ServiceSlot *> &slots()
{
    static std::vector<ServiceSlot *> all;
    return all;
}
} // namespace

ServiceSlot::ServiceSlot() { slots().push_back(this); }

ServiceSlot::~ServiceSlot() { std::erase(slots(), this); }

void resetServices()
{
    for (ServiceSlot *slot : slots())
        slot->reset();
}

} // namespace vb
