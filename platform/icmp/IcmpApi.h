#pragma once

#include "platform/types/WinTypes.h"

#include <cstdint>

// Windows Sockets start-up and the ICMP echo helper of the emulated system.

using IPAddr = std::uint32_t; // network byte order as it lies in memory

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

// Status codes of an echo (ICMP_ECHO_REPLY::Status).
constexpr ULONG IP_SUCCESS = 0;
constexpr ULONG IP_BUF_TOO_SMALL = 11001;
constexpr ULONG IP_DEST_NET_UNREACHABLE = 11002;
constexpr ULONG IP_DEST_HOST_UNREACHABLE = 11003;
constexpr ULONG IP_DEST_PROT_UNREACHABLE = 11004;
constexpr ULONG IP_DEST_PORT_UNREACHABLE = 11005;
constexpr ULONG IP_REQ_TIMED_OUT = 11010;
constexpr ULONG IP_BAD_REQ = 11011;
constexpr ULONG IP_TTL_EXPIRED_TRANSIT = 11013;
constexpr ULONG IP_BAD_DESTINATION = 11018;
constexpr ULONG IP_GENERAL_FAILURE = 11050;

constexpr int WSASYSNOTREADY = 10091;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;
constexpr int SOCKET_ERROR = -1;

struct WSADATA {
    WORD wVersion;     // the version the caller will use: low byte major, high byte minor
    WORD wHighVersion; // the highest version offered
    char szDescription[257];
    char szSystemStatus[129];
    USHORT iMaxSockets;
    USHORT iMaxUdpDg;
    char *lpVendorInfo;
};

// Starts Windows Sockets for the caller: 0, or an error code (nothing then
// needs cleaning up). Every successful start is matched by one WSACleanup.
int WSAStartup(WORD wVersionRequested, WSADATA *lpWSAData);
// 0, or SOCKET_ERROR when Windows Sockets was not started (WSAGetLastError tells why).
int WSACleanup();
int WSAGetLastError();

// The option block of a request and of a reply: 8 bytes, the options pointer
// as 32 bits (unused: no IP options are sent or reported).
struct IP_OPTION_INFORMATION {
    UCHAR Ttl;
    UCHAR Tos;
    UCHAR Flags;
    UCHAR OptionsSize;
    std::uint32_t OptionsData;
};
static_assert(sizeof(IP_OPTION_INFORMATION) == 8);

// The head of an echo reply in the reply buffer: 28 bytes, laid out with
// 32-bit pointer fields. The echoed data follow it at once; Data holds their
// offset from the start of the buffer (28), since a pointer does not fit.
struct ICMP_ECHO_REPLY {
    IPAddr Address;
    ULONG Status;
    ULONG RoundTripTime; // milliseconds
    USHORT DataSize;
    USHORT Reserved;
    std::uint32_t Data;
    IP_OPTION_INFORMATION Options;
};
static_assert(sizeof(ICMP_ECHO_REPLY) == 28);

HANDLE IcmpCreateFile();
bool IcmpCloseHandle(HANDLE IcmpHandle);
// Sends one echo request and waits up to Timeout ms for its reply. Returns
// the number of replies in ReplyBuffer (0 or 1). Whenever the buffer holds at
// least the 28-byte head, its Status tells the outcome, also on failure
// (IP_REQ_TIMED_OUT, IP_DEST_HOST_UNREACHABLE, IP_BUF_TOO_SMALL when
// ReplySize cannot hold the head and RequestSize bytes of data,
// IP_BAD_DESTINATION for 0.0.0.0 and 255.255.255.255, ...).
DWORD IcmpSendEcho(HANDLE IcmpHandle, IPAddr DestinationAddress, const void *RequestData, WORD RequestSize,
                   const IP_OPTION_INFORMATION *RequestOptions, void *ReplyBuffer, DWORD ReplySize, DWORD Timeout);

namespace icmp {
// What the emulated Windows Sockets offers (tests set others): WSAStartup
// answers startupResult when it is not 0, otherwise it agrees on the lower of
// the requested version and highVersion.
struct EmulatedSockets {
    int startupResult = 0;
    WORD highVersion = 0x0202;
    USHORT maxSockets = 32767;
    bool cleanupFails = false;
};
void setEmulatedSockets(const EmulatedSockets &sockets);
void resetEmulatedSockets();
// Successful starts not yet cleaned up.
int startedSockets();
} // namespace icmp
