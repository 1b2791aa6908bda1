#include "platform/icmp/EchoTransport.h"

#include "platform/icmp/SocketEchoTransport.h"

#include <utility>

namespace icmp {
namespace {
std::shared_ptr<EchoTransport> &installed()
{
    static std::shared_ptr<EchoTransport> transport;
    return transport;
}
} // namespace

EchoTransport &EchoTransport::instance()
{
    if (!installed())
        installed() = std::make_shared<SocketEchoTransport>();
    return *installed();
}

std::shared_ptr<EchoTransport> EchoTransport::setInstance(std::shared_ptr<EchoTransport> transport)
{
    return std::exchange(installed(), std::move(transport));
}

} // namespace icmp
