/*
 * Checks two parts of the network-connection layer. HasDefaultRoute reads the text of an IPv4 and
 * an IPv6 routing table and decides whether the machine is online. The injectable sources behind
 * InternetGetConnectedState and Winsock::LocalIP are tested too. Each source setter is reset to
 * nullptr after use, so the last assertion sees the machine's own answer.
 */
#include "platform/inet/NetConnect.h"
#include "platform/inet/Winsock.h"

#include <QHostAddress>

#include <gtest/gtest.h>

namespace {

// Header row of the tab-separated IPv4 table; every IPv4 case except the empty and garbage ones
// starts with it, while the IPv6 lines have no header.
const QByteArray kRouteHeader = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

TEST(NetConnect, ADefaultRouteThatIsUpAndNotOnTheLoopbackMeansOnline)
{
    struct Case {
        const char *name;
        QByteArray ipv4;
        QByteArray ipv6;
        bool online;
    };
    // Both IPv6 lines have all-zero destination and source prefixes; they differ in next hop,
    // metric, flags and device.
    const QByteArray v6Default = "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                                 "fd000000000000000000000000000001 00000400 00000002 00000000 00000003     eth0\n";
    const QByteArray v6Reject = "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                                "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";
    // The "down" case repeats the first case's default row with only its Flags field changed, and
    // that alone turns the answer to false.
    const Case cases[] = {
        {"ipv4 default via a gateway",
         kRouteHeader + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                        "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
         {},
         true},
        {"only a local network", kRouteHeader + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
         v6Reject, false},
        {"default route that is down",
         kRouteHeader + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n",
         {},
         false},
        {"default through the loopback",
         kRouteHeader + "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n",
         {},
         false},
        {"ipv6 default only", kRouteHeader, v6Default, true},
        {"empty tables", {}, {}, false},
        {"garbage", "not a table\n\x01\x02", "zz", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(inet::HasDefaultRoute(c.ipv4, c.ipv6), c.online) << c.name;
}

TEST(NetConnect, TheConnectedStateAndTheLocalAddressFollowTheirSources)
{
    inet::DWORD flags = 0;
    // The source callback stands in for the system query; the flags out-parameter is written on
    // both the offline and the connected answer.
    inet::setConnectedStateSource([] { return false; });
    EXPECT_EQ(inet::InternetGetConnectedState(&flags, 0), 0);
    EXPECT_EQ(flags, inet::INTERNET_CONNECTION_OFFLINE);
    inet::setConnectedStateSource([] { return true; });
    EXPECT_NE(inet::InternetGetConnectedState(&flags, 0), 0);
    EXPECT_EQ(flags, inet::INTERNET_CONNECTION_LAN);
    inet::setConnectedStateSource(nullptr);

    inet::setLocalAddressSource([] { return QStringLiteral("127.0.0.1"); });
    EXPECT_EQ(inet::Winsock().LocalIP(), "127.0.0.1");
    inet::setLocalAddressSource(nullptr);
    // The machine's own answer is some IPv4 address (loopback when on no network).
    EXPECT_EQ(QHostAddress(inet::Winsock().LocalIP()).protocol(), QAbstractSocket::IPv4Protocol);
}

} // namespace
