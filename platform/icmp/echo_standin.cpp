/*
 * Records each request, then answers as mode says, ignoring the options. An answered request comes
 * from its own destination with TTL 64, returning the payload or replyData. The other modes set
 * only the status.
 */
#include "platform/icmp/StandInEcho.h"

namespace icmp {

EchoOutcome StandInEcho::echo(IPAddr destination, const std::vector<std::uint8_t> &payload,
                              const IP_OPTION_INFORMATION *, DWORD timeoutMs)
{
    requests.push_back({destination, payload, timeoutMs});
    EchoOutcome outcome;
    switch (mode) {
    case Mode::Answered:
        outcome.status = IP_SUCCESS;
        outcome.address = destination;
        outcome.roundTripMs = roundTripMs;
        outcome.data = replaceData ? replyData : payload;
        outcome.ttl = 64;
        break;
    case Mode::Unanswered:
        outcome.status = IP_DEST_HOST_UNREACHABLE;
        break;
    case Mode::TimedOut:
        outcome.status = IP_REQ_TIMED_OUT;
        break;
    }
    return outcome;
}

} // namespace icmp
