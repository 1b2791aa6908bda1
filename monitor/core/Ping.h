#pragma once

#include "platform/icmp/IcmpApi.h"

namespace Module1 {
struct Globals;
}

#include <QByteArray>
#include <QString>

#include <cstdint>

// The ICMP ping probe: one echo request to the ping host, with Windows
// Sockets started before and released after every probe. Probes block the
// calling (window) thread for at most their time-out.
namespace Ping {

// The outcome of one probe; all false or 0 when no probe was made or it failed.
struct PingResult {
    bool Success = false;
    std::int32_t RoundTrip = 0; // ms
    bool DataOK = false;        // the echoed data equal the payload
};

constexpr int ReplyDataSize = 1000;

// The reply record as this module hands it to IcmpSendEcho: the 28-byte head,
// then room for one reply's data.
struct ICMP_ECHO_REPLY {
    IPAddr Address = 0;
    ULONG Status = 0;
    ULONG RoundTripTime = 0;
    USHORT DataSize = 0;
    USHORT Reserved = 0;
    std::uint32_t DataPointer = 0;
    IP_OPTION_INFORMATION Options{};
    char Data[ReplyDataSize] = {};
};
static_assert(sizeof(ICMP_ECHO_REPLY) == 1028);

// The probe as the sampling tick uses it: host, time-out and payload size come
// from the settings, and the outcome of the last probe is kept here.
class Pinger final {
public:
    explicit Pinger(const Module1::Globals &settings) : m_(settings) {}

    // The round-trip time of the last probe of the sampling tick; 0 for no reply.
    std::int32_t LastPing = 0;
    // Probes made by GetPingTime whose data were not echoed intact, failed ones included.
    std::int32_t BadPingReplies = 0;

    // Probes PingHost with PacketSize and PingTimeout: the round-trip time in
    // ms, 0 when no reply came.
    std::int32_t GetPingTime();
    // One probe with a payload of PacketSize bytes. A host that is no dotted
    // address asks the user to resolve it once; further probes of the same
    // host value end quietly until another host has been probed.
    PingResult ProbeHost(QString Host, std::int32_t Timeout);
    // Sends one echo: the round-trip time when a reply came, else minus the reply's status.
    std::int32_t SendIcmpEcho(const QString &Host, ICMP_ECHO_REPLY &Reply, std::int32_t Timeout) const;

private:
    QByteArray payload() const;

    const Module1::Globals &m_;
    // The host of the last probe when it had to be resolved first (the user was told).
    QString unresolvedHost_;
};

// A dotted address in network byte order; 0 with fewer than four parts.
// Throws std::invalid_argument for more than four parts, an empty part or a part that is not a number.
std::uint32_t GetHostAddress(const QString &Host);
bool StartSockets();
void CleanupSockets();
std::int16_t LoByte(std::int32_t value);
std::int16_t HiByte(std::int32_t value);

} // namespace Ping
