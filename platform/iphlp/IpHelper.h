#pragma once

#include "platform/types/WinTypes.h"

#include <arpa/inet.h> // inet_addr: the C library's reads the same dotted forms and answers in network byte order

#include <cstddef>
#include <cstdint>

// The IP Helper calls of the emulated system: the interface table, the IPv4
// address table and the best-route interface, in the system's record layouts.
// The rows come from an InterfaceSource (the host's, or a test's stand-in).

using IPAddr = std::uint32_t; // network byte order as it lies in memory

constexpr DWORD NO_ERROR = 0;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_NETWORK_UNREACHABLE = 1231;

// Interface types (dwType), as the interface MIB numbers them.
constexpr DWORD IF_TYPE_OTHER = 1;
constexpr DWORD IF_TYPE_ETHERNET_CSMACD = 6;
constexpr DWORD IF_TYPE_ISO88025_TOKENRING = 9;
constexpr DWORD IF_TYPE_FDDI = 15;
constexpr DWORD IF_TYPE_PPP = 23;
constexpr DWORD IF_TYPE_SOFTWARE_LOOPBACK = 24;
constexpr DWORD IF_TYPE_SLIP = 28;
constexpr DWORD IF_TYPE_IEEE80211 = 71;
constexpr DWORD IF_TYPE_TUNNEL = 131;
constexpr DWORD IF_TYPE_IEEE1394 = 144;

// Operational states (dwOperStatus).
constexpr DWORD MIB_IF_OPER_STATUS_NON_OPERATIONAL = 0;
constexpr DWORD MIB_IF_OPER_STATUS_UNREACHABLE = 1;
constexpr DWORD MIB_IF_OPER_STATUS_DISCONNECTED = 2;
constexpr DWORD MIB_IF_OPER_STATUS_CONNECTING = 3;
constexpr DWORD MIB_IF_OPER_STATUS_CONNECTED = 4;
constexpr DWORD MIB_IF_OPER_STATUS_OPERATIONAL = 5;

constexpr DWORD MIB_IF_ADMIN_STATUS_UP = 1;
constexpr DWORD MIB_IF_ADMIN_STATUS_DOWN = 2;

// Address row types (wType), combined.
constexpr WORD MIB_IPADDR_PRIMARY = 0x0001;
constexpr WORD MIB_IPADDR_DYNAMIC = 0x0004;

// One interface: 860 bytes. The name is 256 UTF-16 code units (512 bytes),
// the description 256 bytes of ANSI text.
struct MIB_IFROW {
    char16_t wszName[256];
    DWORD dwIndex;
    DWORD dwType;
    DWORD dwMtu;
    DWORD dwSpeed; // bit/s
    DWORD dwPhysAddrLen;
    BYTE bPhysAddr[8];
    DWORD dwAdminStatus;
    DWORD dwOperStatus;
    DWORD dwLastChange;
    DWORD dwInOctets;
    DWORD dwInUcastPkts;
    DWORD dwInNUcastPkts;
    DWORD dwInDiscards;
    DWORD dwInErrors;
    DWORD dwInUnknownProtos;
    DWORD dwOutOctets;
    DWORD dwOutUcastPkts;
    DWORD dwOutNUcastPkts;
    DWORD dwOutDiscards;
    DWORD dwOutErrors;
    DWORD dwOutQLen;
    DWORD dwDescrLen;
    BYTE bDescr[256];
};
static_assert(sizeof(MIB_IFROW) == 860);

struct MIB_IFTABLE {
    DWORD dwNumEntries;
    MIB_IFROW table[1];
};
static_assert(offsetof(MIB_IFTABLE, table) == 4);

// One IPv4 address: 24 bytes.
struct MIB_IPADDRROW {
    IPAddr dwAddr;
    DWORD dwIndex;
    IPAddr dwMask;
    IPAddr dwBCastAddr; // the broadcast address; 0 where the interface has none
    DWORD dwReasmSize;
    WORD unused1;
    WORD wType;
};
static_assert(sizeof(MIB_IPADDRROW) == 24);

struct MIB_IPADDRTABLE {
    DWORD dwNumEntries;
    MIB_IPADDRROW table[1];
};
static_assert(offsetof(MIB_IPADDRTABLE, table) == 4);

// Both tables follow one size protocol: without a buffer, or with one smaller
// than the table, *pdwSize receives the bytes needed and the result is
// ERROR_INSUFFICIENT_BUFFER; a missing size pointer is ERROR_INVALID_PARAMETER;
// a system without the service answers ERROR_NOT_SUPPORTED. bOrder sorts the
// interface rows by index and the address rows by address (ascending).
DWORD GetIfTable(MIB_IFTABLE *pIfTable, ULONG *pdwSize, BOOL bOrder);
DWORD GetIpAddrTable(MIB_IPADDRTABLE *pIpAddrTable, ULONG *pdwSize, BOOL bOrder);
// The index of the interface the system would send a packet to dwDestAddr
// through (a route look-up; nothing is sent). ERROR_NETWORK_UNREACHABLE
// without a route; the index is then left as it was.
DWORD GetBestInterface(IPAddr dwDestAddr, DWORD *pdwBestIfIndex);
