#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>

// Whether the system has a way onto the Internet: on Linux, a default route
// (IPv4 or IPv6) through an interface other than the loopback.
namespace inet {

using DWORD = std::uint32_t;

constexpr DWORD INTERNET_CONNECTION_LAN = 0x02;
constexpr DWORD INTERNET_CONNECTION_OFFLINE = 0x20;

// Non-zero when connected; lpdwFlags (may be null) receives how.
int InternetGetConnectedState(DWORD *lpdwFlags, DWORD dwReserved);

// True when a routing table in the text form of /proc/net/route (IPv4) or
// /proc/net/ipv6_route (IPv6) holds a default route that is up and does not
// go through the loopback.
bool HasDefaultRoute(const QByteArray &ipv4Routes, const QByteArray &ipv6Routes);

// Test seam: replaces the routing-table test; nullptr restores it.
void setConnectedStateSource(std::function<bool()> source);

} // namespace inet
