/*
 * Keeps the process's InterfaceSource in a vb::Service built with a factory that makes a
 * NetlinkInterfaceSource. instance() returns the service's current source, and setInstance hands a
 * replacement to the service's set.
 */
#include "platform/iphlp/InterfaceSource.h"

#include "platform/iphlp/NetlinkInterfaceSource.h"

#include "platform/runtime/Service.h"

namespace iphlp {
namespace {
vb::Service<InterfaceSource> &interfaceSources()
{
    static vb::Service<InterfaceSource> source([] { return std::make_shared<NetlinkInterfaceSource>(); });
    return source;
}
} // namespace

InterfaceSource &InterfaceSource::instance() { return interfaceSources().get(); }

std::shared_ptr<InterfaceSource> InterfaceSource::setInstance(std::shared_ptr<InterfaceSource> source)
{
    return interfaceSources().set(std::move(source));
}

} // namespace iphlp
