#pragma once

#include "platform/icmp/EchoTransport.h"

namespace icmp {

// Real echo requests: a datagram ICMP socket where the host lets this user
// open one (net.ipv4.ping_group_range), a raw ICMP socket otherwise.
class SocketEchoTransport final : public EchoTransport {
public:
    EchoOutcome echo(IPAddr destination, const std::vector<std::uint8_t> &payload,
                     const IP_OPTION_INFORMATION *options, DWORD timeoutMs) override;

    // True when either kind of ICMP socket can be opened here.
    static bool available();
};

} // namespace icmp
