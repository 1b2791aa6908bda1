#include "platform/iphlp/InterfaceSource.h"

#include "platform/iphlp/NetlinkInterfaceSource.h"

#include <utility>

namespace iphlp {
namespace {
std::shared_ptr<InterfaceSource> &installed()
{
    static std::shared_ptr<InterfaceSource> source;
    return source;
}
} // namespace

InterfaceSource &InterfaceSource::instance()
{
    if (!installed())
        installed() = std::make_shared<NetlinkInterfaceSource>();
    return *installed();
}

std::shared_ptr<InterfaceSource> InterfaceSource::setInstance(std::shared_ptr<InterfaceSource> source)
{
    return std::exchange(installed(), std::move(source));
}

} // namespace iphlp
