/*
 * Emulates Winsock start-up and clean-up over one process-wide State that tests fill through
 * setEmulatedSockets and clear through resetEmulatedSockets. WSAStartup answers with the offered
 * versions and limits and counts each successful start. WSACleanup releases one start and records
 * its failure for WSAGetLastError. startedSockets lets a test check that starts and clean-ups
 * balance.
 */
#include "platform/icmp/IcmpApi.h"

#include <cstring>

namespace icmp {
namespace {
struct State {
    EmulatedSockets offered;
    int started = 0;
    int lastError = 0;
};

State &state()
{
    // A function-local static, so the State exists before its first use from any of these
    // functions.
    static State s;
    return s;
}

// Versions compare by major (low byte), then minor (high byte).
int versionRank(WORD version) { return (version & 0xFF) * 256 + (version >> 8); }
} // namespace

void setEmulatedSockets(const EmulatedSockets &sockets) { state().offered = sockets; }
void resetEmulatedSockets() { state() = State{}; }
int startedSockets() { return state().started; }
} // namespace icmp

int WSAStartup(WORD wVersionRequested, WSADATA *lpWSAData)
{
    auto &s = icmp::state();
    if (!lpWSAData)
        return 10014; // WSAEFAULT
    if (s.offered.startupResult != 0)
        return s.offered.startupResult;
    if ((wVersionRequested & 0xFF) == 0)
        return WSAVERNOTSUPPORTED;
    std::memset(lpWSAData, 0, sizeof *lpWSAData);
    const WORD high = s.offered.highVersion;
    // Ranks put the major byte first: 0x0202 ranks 2*256+2 = 514 and 0x0101 ranks 257. So a
    // request for 0x0101 against high 0x0202 gets 0x0101, and a request for 0x0003 (rank 768) gets
    // 0x0202.
    lpWSAData->wVersion = icmp::versionRank(wVersionRequested) < icmp::versionRank(high) ? wVersionRequested : high;
    lpWSAData->wHighVersion = high;
    std::strncpy(lpWSAData->szDescription, "WinSock 2.0", sizeof lpWSAData->szDescription - 1);
    std::strncpy(lpWSAData->szSystemStatus, "Running", sizeof lpWSAData->szSystemStatus - 1);
    lpWSAData->iMaxSockets = s.offered.maxSockets;
    lpWSAData->iMaxUdpDg = 65467;
    ++s.started;
    return 0;
}

int WSACleanup()
{
    auto &s = icmp::state();
    if (s.started == 0) {
        s.lastError = WSANOTINITIALISED;
        return SOCKET_ERROR;
    }
    // The start is released before the offered failure is reported, so a failing clean-up still
    // lowers the count.
    --s.started;
    if (s.offered.cleanupFails) {
        s.lastError = 10050; // WSAENETDOWN
        return SOCKET_ERROR;
    }
    return 0;
}

int WSAGetLastError() { return icmp::state().lastError; }
