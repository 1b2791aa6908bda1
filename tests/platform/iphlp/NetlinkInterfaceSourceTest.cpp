/*
 * Runs the netlink-backed InterfaceSource against the real machine, relying only on the loopback
 * interface being present and up. It checks the loopback's row, its address and the best-interface
 * answer for it. It also checks that the loopback's traffic counters grow when datagrams are sent,
 * and that repeated and concurrent reads succeed without leaving file descriptors open.
 */
#include "platform/iphlp/NetlinkInterfaceSource.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Narrows each UTF-16 unit to a char and stops at the first zero, which is enough for the ASCII
// names compared here.
std::string nameOf(const MIB_IFROW &row)
{
    std::string name;
    for (char16_t unit : row.wszName) {
        if (unit == 0)
            break;
        name += static_cast<char>(unit);
    }
    return name;
}

// The returned pointer points into rows and is only usable while that vector is alive and
// unchanged.
const MIB_IFROW *findLoopback(const std::vector<MIB_IFROW> &rows)
{
    auto it = std::find_if(rows.begin(), rows.end(), [](const MIB_IFROW &r) { return nameOf(r) == "lo"; });
    return it == rows.end() ? nullptr : &*it;
}

// Sends UDP datagrams from 127.0.0.1 to 127.0.0.1 (nobody needs to listen).
void sendOverLoopback(int datagrams, std::size_t size)
{
    // UDP needs no listener, so the datagrams cross the loopback device whether or not anything is
    // bound to the port; sendto results are not checked.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9); // discard
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::vector<char> data(size, 'x');
    for (int i = 0; i < datagrams; ++i)
        ::sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    ::close(fd);
}

TEST(NetlinkInterfaceSource, SeesTheLoopbackAndItsAddress)
{
    iphlp::NetlinkInterfaceSource source;
    std::vector<MIB_IFROW> rows;
    ASSERT_EQ(source.interfaces(rows), NO_ERROR);
    const MIB_IFROW *lo = findLoopback(rows);
    ASSERT_NE(lo, nullptr);
    EXPECT_GT(lo->dwIndex, 0u);
    EXPECT_EQ(lo->dwType, IF_TYPE_SOFTWARE_LOOPBACK);
    EXPECT_EQ(lo->dwOperStatus, MIB_IF_OPER_STATUS_OPERATIONAL);
    EXPECT_EQ(lo->dwAdminStatus, MIB_IF_ADMIN_STATUS_UP);
    EXPECT_EQ(lo->dwSpeed, 0u) << "the loopback has no link speed";
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(lo->bDescr)), "lo");

    std::vector<MIB_IPADDRROW> addresses;
    ASSERT_EQ(source.addresses(addresses), NO_ERROR);
    auto it = std::find_if(addresses.begin(), addresses.end(),
                           [](const MIB_IPADDRROW &a) { return a.dwAddr == htonl(INADDR_LOOPBACK); });
    ASSERT_NE(it, addresses.end());
    EXPECT_EQ(it->dwIndex, lo->dwIndex);
    // Compared in network byte order, as the row stores it: an 8-bit prefix mask.
    EXPECT_EQ(it->dwMask, htonl(0xFF000000u));

    DWORD best = 0;
    ASSERT_EQ(source.bestInterface(htonl(INADDR_LOOPBACK), best), NO_ERROR);
    EXPECT_EQ(best, lo->dwIndex);
}

TEST(NetlinkInterfaceSource, LoopbackCountersGrowWithTraffic)
{
    iphlp::NetlinkInterfaceSource source;
    std::vector<MIB_IFROW> before;
    ASSERT_EQ(source.interfaces(before), NO_ERROR);
    const MIB_IFROW *lo = findLoopback(before);
    ASSERT_NE(lo, nullptr);

    sendOverLoopback(20, 1000);

    std::vector<MIB_IFROW> after;
    ASSERT_EQ(source.interfaces(after), NO_ERROR);
    const MIB_IFROW *lo2 = findLoopback(after);
    ASSERT_NE(lo2, nullptr);
    // 32-bit counters: the difference is taken modulo 2^32, as a wrapped counter needs.
    EXPECT_GE(static_cast<DWORD>(lo2->dwOutOctets - lo->dwOutOctets), 20000u);
    // 20 datagrams of 1000 bytes give at least 20000 octets each way, since headers only add to
    // that.
    EXPECT_GE(static_cast<DWORD>(lo2->dwInOctets - lo->dwInOctets), 20000u);
    // A counter that went backwards would wrap the difference above 0x80000000, which this check
    // rules out.
    EXPECT_LT(static_cast<DWORD>(lo2->dwOutOctets - lo->dwOutOctets), 0x80000000u);
}

// Counts open descriptors by probing 0 to 4095 with F_GETFD, which returns -1 for a descriptor
// that is not open.
int openDescriptors()
{
    int count = 0;
    for (int fd = 0; fd < 4096; ++fd)
        count += ::fcntl(fd, F_GETFD) != -1;
    return count;
}

// The table is read at every tick, from more than one thread at times: every
// read answers in full, and reads in a row leave no descriptor behind.
TEST(NetlinkInterfaceSource, ReadsInARowAndAtOnceAllAnswer)
{
    iphlp::NetlinkInterfaceSource source;
    std::vector<MIB_IFROW> rows;
    ASSERT_EQ(source.interfaces(rows), NO_ERROR);
    // The baseline is taken after one full read, so anything a first read opens and keeps is not
    // counted as a leak.
    const int open = openDescriptors();
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // Four threads each run 50 rounds against the one shared source; a failed call, a missing
    // loopback or a best index that differs from the loopback's counts as one failure per round.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                std::vector<MIB_IFROW> interfaces;
                std::vector<MIB_IPADDRROW> addresses;
                DWORD best = 0;
                if (source.interfaces(interfaces) != NO_ERROR || !findLoopback(interfaces) ||
                    source.addresses(addresses) != NO_ERROR || addresses.empty() ||
                    source.bestInterface(htonl(INADDR_LOOPBACK), best) != NO_ERROR ||
                    best != findLoopback(interfaces)->dwIndex)
                    ++failures;
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(openDescriptors(), open);
}

} // namespace
