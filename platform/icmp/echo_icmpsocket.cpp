/*
 * Sends one ICMP echo request and waits, within timeoutMs, for its reply or an ICMP error about
 * it, filling an EchoOutcome. openSocket chooses a datagram ICMP socket or a raw one, falling back
 * from the first to the second. The two kinds are read differently. A datagram socket gets its
 * errors through the error queue and the reply's TTL as ancillary data. A raw socket gets whole IP
 * packets, including every other ICMP message, which must be matched to this request by identifier
 * and sequence.
 */
#include "platform/icmp/SocketEchoTransport.h"

#include <linux/errqueue.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace icmp {
namespace {

// ICMP message types and destination-unreachable codes.
constexpr unsigned ICMP_ECHOREPLY = 0;
constexpr unsigned ICMP_DEST_UNREACH = 3;
constexpr unsigned ICMP_ECHO = 8;
constexpr unsigned ICMP_TIME_EXCEEDED = 11;
constexpr unsigned ICMP_NET_UNREACH = 0;
constexpr unsigned ICMP_PROT_UNREACH = 2;
constexpr unsigned ICMP_PORT_UNREACH = 3;

struct Socket {
    int fd = -1;
    bool raw = false;
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// A datagram ICMP socket needs no privilege where ping_group_range admits the
// user; a raw one needs CAP_NET_RAW.
void openSocket(Socket &s, SocketEchoTransport::Kind kind)
{
    // Any kind but Raw tries a datagram socket first; only a kind other than Datagram then falls
    // back to a raw socket when that fails.
    if (kind != SocketEchoTransport::Kind::Raw) {
        s.fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (s.fd >= 0 || kind == SocketEchoTransport::Kind::Datagram)
            return;
    }
    s.fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    s.raw = s.fd >= 0;
}

// The Internet checksum: the ones'-complement sum of big-endian 16-bit words. An odd last byte
// counts as the high byte of a word whose low byte is zero.
std::uint16_t checksum(const std::uint8_t *data, std::size_t length)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < length; i += 2)
        sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
    if (length % 2)
        sum += static_cast<std::uint32_t>(data[length - 1] << 8);
    // Folds carries back in until the sum fits 16 bits, e.g. 0x1FFFE becomes 0xFFFE + 1 = 0xFFFF.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

ULONG statusOfIcmpError(unsigned type, unsigned code)
{
    if (type == ICMP_TIME_EXCEEDED)
        return IP_TTL_EXPIRED_TRANSIT;
    if (type != ICMP_DEST_UNREACH)
        return IP_GENERAL_FAILURE;
    // Destination-unreachable codes without a case here, such as 1, count as host unreachable.
    switch (code) {
    case ICMP_NET_UNREACH:
        return IP_DEST_NET_UNREACHABLE;
    case ICMP_PROT_UNREACH:
        return IP_DEST_PROT_UNREACHABLE;
    case ICMP_PORT_UNREACH:
        return IP_DEST_PORT_UNREACHABLE;
    default:
        return IP_DEST_HOST_UNREACHABLE;
    }
}

std::uint16_t read16(const std::uint8_t *p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

} // namespace

bool SocketEchoTransport::available(Kind kind)
{
    Socket s;
    openSocket(s, kind);
    return s.fd >= 0;
}

EchoOutcome SocketEchoTransport::echo(IPAddr destination, const std::vector<std::uint8_t> &payload,
                                      const IP_OPTION_INFORMATION *options, DWORD timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    EchoOutcome outcome;
    Socket s;
    openSocket(s, kind_);
    if (s.fd < 0) {
        outcome.status = IP_GENERAL_FAILURE;
        return outcome;
    }
    const int on = 1;
    if (options) {
        const int ttl = options->Ttl;
        const int tos = options->Tos;
        if (ttl > 0)
            ::setsockopt(s.fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
        ::setsockopt(s.fd, IPPROTO_IP, IP_TOS, &tos, sizeof tos);
    }
    if (!s.raw) {
        // Errors about our request arrive on the error queue; the reply's TTL as ancillary data.
        ::setsockopt(s.fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
        ::setsockopt(s.fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
    }

    // Shared by every call and thread and wrapping at 65536, so successive requests get different
    // sequence numbers and a late reply to an earlier one is skipped.
    static std::atomic<std::uint16_t> nextSequence{1};
    const std::uint16_t sequence = nextSequence++;
    // On a datagram socket the kernel replaces this identifier, so only the raw path compares it.
    const auto identifier = static_cast<std::uint16_t>(::getpid()); // a datagram socket puts its own

    // Zero-filled, so the code and checksum fields are 0 when the checksum is computed over the
    // whole message.
    std::vector<std::uint8_t> packet(8 + payload.size());
    packet[0] = ICMP_ECHO;
    packet[4] = static_cast<std::uint8_t>(identifier >> 8);
    packet[5] = static_cast<std::uint8_t>(identifier);
    packet[6] = static_cast<std::uint8_t>(sequence >> 8);
    packet[7] = static_cast<std::uint8_t>(sequence);
    if (!payload.empty())
        std::memcpy(packet.data() + 8, payload.data(), payload.size());
    const std::uint16_t sum = checksum(packet.data(), packet.size());
    packet[2] = static_cast<std::uint8_t>(sum >> 8);
    packet[3] = static_cast<std::uint8_t>(sum);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    // Assigned without conversion, so destination must already be in network byte order.
    to.sin_addr.s_addr = destination;
    // Timed from before sendto, so roundTripMs includes the send.
    const auto start = Clock::now();
    if (::sendto(s.fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to) < 0) {
        outcome.status = errno == ENETUNREACH    ? IP_DEST_NET_UNREACHABLE
                         : errno == EHOSTUNREACH ? IP_DEST_HOST_UNREACHABLE
                                                 : IP_GENERAL_FAILURE;
        return outcome;
    }

    std::vector<std::uint8_t> buffer(65536);
    alignas(cmsghdr) char control[512];
    for (;;) {
        // Elapsed time is measured from the send on every pass. Unrelated packets therefore never
        // stretch the wait past timeoutMs, and a timeoutMs of 0 times out before any poll.
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (elapsed >= static_cast<long long>(timeoutMs)) {
            outcome.status = IP_REQ_TIMED_OUT;
            return outcome;
        }
        pollfd waiter{s.fd, POLLIN, 0};
        // Clamped so the remaining milliseconds fit poll's int argument.
        const int ready = ::poll(&waiter, 1, static_cast<int>(std::min<long long>(timeoutMs - elapsed, 1 << 30)));
        if (ready < 0 && errno != EINTR) {
            outcome.status = IP_GENERAL_FAILURE;
            return outcome;
        }
        if (ready <= 0)
            continue; // interrupted, or the loop head reports the time-out

        sockaddr_in from{};
        iovec io{buffer.data(), buffer.size()};
        msghdr message{};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;

        // Only an ICMP-origin error from the error queue ends the request. A queued error of any
        // other origin is read and dropped, and waiting continues.
        if (waiter.revents & POLLERR) {
            if (::recvmsg(s.fd, &message, MSG_ERRQUEUE) >= 0) {
                for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
                    if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR)
                        continue;
                    sock_extended_err error;
                    std::memcpy(&error, CMSG_DATA(c), sizeof error);
                    if (error.ee_origin == SO_EE_ORIGIN_ICMP) {
                        outcome.status = statusOfIcmpError(error.ee_type, error.ee_code);
                        return outcome;
                    }
                }
            }
            continue;
        }

        const ssize_t got = ::recvmsg(s.fd, &message, 0);
        if (got <= 0)
            continue;
        const std::uint8_t *reply = buffer.data();
        std::size_t length = static_cast<std::size_t>(got);
        UCHAR ttl = 0;
        UCHAR tos = 0;
        IPAddr source = from.sin_addr.s_addr;
        if (s.raw) {
            // A raw socket sees the IP header, and every ICMP message the host receives.
            if (length < 20)
                continue;
            // The header length field counts 32-bit words: a first byte of 0x45 gives 20 bytes.
            const std::size_t headerLength = (buffer[0] & 0x0F) * 4u;
            if (headerLength < 20 || length < headerLength + 8)
                continue;
            tos = buffer[1];
            // The TTL sits at byte 8 and the source address at bytes 12 to 15 of the IP header.
            ttl = buffer[8];
            std::memcpy(&source, buffer.data() + 12, 4);
            reply += headerLength;
            length -= headerLength;
            const unsigned type = reply[0];
            if (type == ICMP_DEST_UNREACH || type == ICMP_TIME_EXCEEDED) {
                // The error quotes our request: its IP header, then the first 8 bytes of our ICMP header.
                if (length < 8 + 20)
                    continue;
                const std::uint8_t *quoted = reply + 8;
                const std::size_t quotedHeader = (quoted[0] & 0x0F) * 4u;
                if (length < 8 + quotedHeader + 8)
                    continue;
                const std::uint8_t *ours = quoted + quotedHeader;
                // The quoted echo header must carry this request's identifier and sequence; errors
                // about other traffic on the host are skipped.
                if (ours[0] == ICMP_ECHO && read16(ours + 4) == identifier && read16(ours + 6) == sequence) {
                    outcome.status = statusOfIcmpError(type, reply[1]);
                    return outcome;
                }
                continue;
            }
            // The sequence is checked below for both socket kinds.
            if (type != ICMP_ECHOREPLY || read16(reply + 4) != identifier || source != destination)
                continue;
        } else {
            // Only the type is checked here; the kernel gives this socket only the replies to its
            // own identifier.
            if (length < 8 || reply[0] != ICMP_ECHOREPLY)
                continue;
            for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
                // The control message that IP_RECVTTL asks for. The TOS stays 0 on this path.
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) {
                    int value = 0;
                    std::memcpy(&value, CMSG_DATA(c), sizeof value);
                    ttl = static_cast<UCHAR>(value);
                }
            }
        }
        if (read16(reply + 6) != sequence)
            continue;
        outcome.status = IP_SUCCESS;
        outcome.address = source;
        outcome.roundTripMs =
            static_cast<ULONG>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
        // The data is whatever follows the 8-byte ICMP header, which can differ from the payload
        // that was sent.
        outcome.data.assign(reply + 8, reply + length);
        outcome.ttl = ttl;
        outcome.tos = tos;
        return outcome;
    }
}

} // namespace icmp
