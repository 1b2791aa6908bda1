/*
 * Implements the ICMP helper's handles and its echo call on top of the installed EchoTransport. A
 * handle is a heap token recorded in a set: closing removes and frees it, and IcmpSendEcho refuses
 * any handle not in the set. Each echo checks its arguments in a fixed order, asks the transport,
 * then writes the 28-byte reply head and the echoed data into the caller's buffer.
 */
#include "platform/icmp/EchoTransport.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

namespace {
// An ICMP handle is only a token: each echo opens and closes its own socket.
struct IcmpFile {};

std::set<HANDLE> &openHandles()
{
    static std::set<HANDLE> handles;
    return handles;
}

void writeHead(void *buffer, const ICMP_ECHO_REPLY &head) { std::memcpy(buffer, &head, sizeof head); }

// Reports 0 replies, writing a head that carries only the status when the buffer can hold one; a
// null or smaller buffer is left untouched.
DWORD fail(void *buffer, DWORD size, ULONG status)
{
    if (buffer && size >= sizeof(ICMP_ECHO_REPLY)) {
        ICMP_ECHO_REPLY head{};
        head.Status = status;
        writeHead(buffer, head);
    }
    return 0;
}
} // namespace

HANDLE IcmpCreateFile()
{
    HANDLE handle = new IcmpFile;
    openHandles().insert(handle);
    return handle;
}

bool IcmpCloseHandle(HANDLE IcmpHandle)
{
    // Erasing before deleting means a handle closed twice, or never opened, is not deleted and
    // gives false.
    if (openHandles().erase(IcmpHandle) == 0)
        return false;
    delete static_cast<IcmpFile *>(IcmpHandle);
    return true;
}

DWORD IcmpSendEcho(HANDLE IcmpHandle, IPAddr DestinationAddress, const void *RequestData, WORD RequestSize,
                   const IP_OPTION_INFORMATION *RequestOptions, void *ReplyBuffer, DWORD ReplySize, DWORD Timeout)
{
    if (!openHandles().count(IcmpHandle))
        return fail(ReplyBuffer, ReplySize, IP_GENERAL_FAILURE);
    if (!ReplyBuffer || ReplySize < sizeof(ICMP_ECHO_REPLY) || (RequestSize > 0 && !RequestData))
        return fail(ReplyBuffer, ReplySize, IP_BAD_REQ);
    // The check above guarantees ReplySize is at least 28, so this subtraction cannot wrap; e.g.
    // ReplySize 60 leaves room for 32 bytes, and a 33-byte request gets IP_BUF_TOO_SMALL.
    if (ReplySize - sizeof(ICMP_ECHO_REPLY) < RequestSize)
        return fail(ReplyBuffer, ReplySize, IP_BUF_TOO_SMALL);
    if (DestinationAddress == 0 || DestinationAddress == 0xFFFFFFFFu)
        return fail(ReplyBuffer, ReplySize, IP_BAD_DESTINATION);

    const auto *bytes = static_cast<const std::uint8_t *>(RequestData);
    const std::vector<std::uint8_t> payload(bytes, bytes + RequestSize);
    const icmp::EchoOutcome outcome =
        icmp::EchoTransport::instance().echo(DestinationAddress, payload, RequestOptions, Timeout);

    ICMP_ECHO_REPLY head{};
    head.Address = outcome.address;
    head.Status = outcome.status;
    head.RoundTripTime = outcome.roundTripMs;
    // On failure the head keeps the address, status and round trip but no data, and the call
    // reports 0 replies.
    if (outcome.status != IP_SUCCESS) {
        writeHead(ReplyBuffer, head);
        return 0;
    }
    const std::size_t room = ReplySize - sizeof(ICMP_ECHO_REPLY);
    // The copy is limited by what came back, by the room left after the head and by the 16-bit
    // DataSize field.
    const std::size_t length = std::min({outcome.data.size(), room, std::size_t{0xFFFF}});
    head.DataSize = static_cast<USHORT>(length);
    head.Data = sizeof(ICMP_ECHO_REPLY);
    head.Options.Ttl = outcome.ttl;
    head.Options.Tos = outcome.tos;
    writeHead(ReplyBuffer, head);
    if (length > 0)
        std::memcpy(static_cast<std::uint8_t *>(ReplyBuffer) + sizeof(ICMP_ECHO_REPLY), outcome.data.data(), length);
    return 1;
}
