#pragma once

#include "platform/icmp/EchoTransport.h"

namespace icmp {

// Real echo requests: a datagram ICMP socket where the host lets this user
// open one (net.ipv4.ping_group_range), a raw ICMP socket otherwise.
class SocketEchoTransport final : public EchoTransport {
public:
    enum class Kind { Automatic, Datagram, Raw };
    explicit SocketEchoTransport(Kind kind = Kind::Automatic) : kind_(kind) {}

    EchoOutcome echo(IPAddr destination, const std::vector<std::uint8_t> &payload, const IP_OPTION_INFORMATION *options,
                     DWORD timeoutMs) override;

    // True when an ICMP socket of the kind can be opened here.
    static bool available(Kind kind = Kind::Automatic);

private:
    Kind kind_ = Kind::Automatic;
};

} // namespace icmp
