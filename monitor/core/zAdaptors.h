#pragma once

#include "platform/iphlp/IpHelper.h"

#include <QString>

#include <array>
#include <cstdint>
#include <deque>

// One network interface of the interface table.
struct AdaptorInfo {
    double InOctets = 0;
    double OutOctets = 0;
    std::int32_t Speed = 0; // bit/s
    QString IPAddress;
    QString SubnetMask;
    QString Broadcast;
    QString AdaptorType; // always 15 characters
    QString OperStatus;  // always 20 characters
    std::int32_t InErrors = 0;
    std::int32_t OutErrors = 0;
    std::int32_t InUnknownProtos = 0;
    std::int32_t IfIndex = 0;
    QString Description;
    QString IfName;
    bool IsBest = false;
    double InDelta = 0;
    double OutDelta = 0;
    double LastIn = 0;
    double LastOut = 0;
};

namespace zAdaptors {

constexpr int MaxAddressRows = 16;

// The interface table: one record per interface with an IPv4 address. Records
// are only appended and are found again by IfIndex, so an index into Adaptors
// (such as WatchingIP) never changes meaning. The sampler (Sampler.h) owns
// the process's one table; only the window thread touches it.
struct AdaptorTable {
    std::deque<AdaptorInfo> Adaptors; // a deque: appending never moves a record in memory either
    std::int16_t AdaptorCount = 0;
    // The address table as of the last full update: the count as the system
    // gave it and at most MaxAddressRows rows.
    std::array<MIB_IPADDRROW, MaxAddressRows> IPAddressRows{};
    std::int32_t IPAddressCount = 0;

    // Full: also re-reads the address table and fills the descriptive fields
    // (start-up); otherwise only counters, deltas, errors and status (each tick).
    void UpdateAdaptors(bool Full);
};

double UnsignedToDouble(std::int32_t value);
// The address's four bytes in memory order, dotted.
QString FormatIPAddress(std::int32_t address);
QString GetOperStatusText(std::int32_t status);
QString GetIfTypeText(std::int32_t ifType);

// The fixed remote address whose best route marks IsBest.
inline constexpr const char *BestRouteProbeAddress = "198.51.100.1";

} // namespace zAdaptors
