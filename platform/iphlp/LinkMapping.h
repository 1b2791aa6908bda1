#pragma once

#include "platform/iphlp/IpHelper.h"

#include <string>

// How a Linux link is described in the system's terms: its interface type,
// operational state and speed. The host source uses these; they are pure so
// that tests can check every mapping.
namespace iphlp {

// arphrdType is the link's hardware type (ARPHRD_*); wireless marks an
// Ethernet-framed link that is a wireless device.
DWORD ifTypeOf(unsigned arphrdType, bool wireless);
// operState is the kernel's RFC 2863 state (IF_OPER_*), flags the link's IFF_* flags.
DWORD operStatusOf(unsigned operState, unsigned flags);
// Mbit/s as sysfs reports it (negative or 0 when unknown) to bit/s, held at
// the 32-bit field's largest value for links faster than it can express.
DWORD speedFromMbits(long long mbits);

// sysfs facts about a link (by interface name); speed 0 when unknown.
DWORD sysfsSpeed(const std::string &ifName);
bool sysfsIsWireless(const std::string &ifName);

} // namespace iphlp
