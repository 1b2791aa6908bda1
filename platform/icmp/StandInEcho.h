#pragma once

#include "platform/icmp/EchoTransport.h"

namespace icmp {

// Echo replies that a test chooses: answered (the payload, or other data,
// comes back after roundTripMs), unanswered (the host is unreachable) or
// timed out. Every request is recorded.
class StandInEcho final : public EchoTransport {
public:
    enum class Mode { Answered, Unanswered, TimedOut };

    EchoOutcome echo(IPAddr destination, const std::vector<std::uint8_t> &payload, const IP_OPTION_INFORMATION *options,
                     DWORD timeoutMs) override;

    struct Request {
        IPAddr destination = 0;
        std::vector<std::uint8_t> payload;
        DWORD timeoutMs = 0;
    };

    Mode mode = Mode::Answered;
    ULONG roundTripMs = 12;
    bool replaceData = false; // answer with replyData instead of the payload
    std::vector<std::uint8_t> replyData;
    std::vector<Request> requests;
};

} // namespace icmp
