/*
 * Keeps the process-wide echo transport in one lazily built service holder whose factory makes a
 * SocketEchoTransport; instance and setInstance both reach that holder, so an installed transport
 * replaces the socket one.
 */
#include "platform/icmp/EchoTransport.h"

#include "platform/icmp/SocketEchoTransport.h"

#include "platform/runtime/Service.h"

namespace icmp {
namespace {
vb::Service<EchoTransport> &echoTransports()
{
    static vb::Service<EchoTransport> transport([] { return std::make_shared<SocketEchoTransport>(); });
    return transport;
}
} // namespace

EchoTransport &EchoTransport::instance() { return echoTransports().get(); }

std::shared_ptr<EchoTransport> EchoTransport::setInstance(std::shared_ptr<EchoTransport> transport)
{
    return echoTransports().set(std::move(transport));
}

} // namespace icmp
