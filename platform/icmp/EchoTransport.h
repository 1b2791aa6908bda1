#pragma once

#include "platform/icmp/IcmpApi.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace icmp {

// What came back for one echo request.
struct EchoOutcome {
    ULONG status = IP_REQ_TIMED_OUT;
    IPAddr address = 0; // who answered
    ULONG roundTripMs = 0;
    std::vector<std::uint8_t> data; // the echoed payload
    UCHAR ttl = 0;
    UCHAR tos = 0;
};

// Carries echo requests: the host's ICMP sockets, or a test's stand-in.
class EchoTransport {
public:
    virtual ~EchoTransport() = default;
    virtual EchoOutcome echo(IPAddr destination, const std::vector<std::uint8_t> &payload,
                             const IP_OPTION_INFORMATION *options, DWORD timeoutMs) = 0;

    // The transport in use: the host's sockets unless a test installed another.
    static EchoTransport &instance();
    // Installs a transport (nullptr restores the host's); returns the previous one.
    static std::shared_ptr<EchoTransport> setInstance(std::shared_ptr<EchoTransport> transport);
};

} // namespace icmp
