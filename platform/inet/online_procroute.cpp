/*
 * Decides whether the machine counts as online for InternetGetConnectedState. A function installed
 * with setConnectedStateSource answers when one is set. Otherwise the kernel's IPv4 and IPv6
 * routing tables are read from procfs. The machine counts as online when either table holds a
 * default route that is up and not on loopback. HasDefaultRoute takes the table texts as arguments
 * and never touches the files itself.
 */
#include "platform/inet/NetConnect.h"

#include <QFile>
#include <QList>

namespace inet {

namespace {

std::function<bool()> &connectedStateSource()
{
    static std::function<bool()> current;
    return current;
}

QByteArray readAll(const char *path)
{
    QFile file(QString::fromLatin1(path));
    // procfs files report a size of 0, so they are read to their end.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

constexpr unsigned kRouteUp = 0x1;

// Iface Destination Gateway Flags RefCnt Use Metric Mask ...; hexadecimal fields.
bool ipv4Default(const QByteArray &table)
{
    const QList<QByteArray> lines = table.split('\n');
    // The first line is the column heading, so the scan starts after it.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // simplified() collapses runs of tabs and spaces into single spaces, so split gives one
        // field per column.
        const QList<QByteArray> f = lines[i].simplified().split(' ');
        if (f.size() < 8 || f[0] == "lo")
            continue;
        bool ok1 = false, ok2 = false, ok3 = false;
        const unsigned destination = f[1].toUInt(&ok1, 16);
        const unsigned flags = f[3].toUInt(&ok2, 16);
        const unsigned mask = f[7].toUInt(&ok3, 16);
        // For example, destination 00000000 with mask 00000000 and flags 0003 passes, since 3 &
        // kRouteUp is 1.
        if (ok1 && ok2 && ok3 && destination == 0 && mask == 0 && (flags & kRouteUp))
            return true;
    }
    return false;
}

// Destination PrefixLength Source SourcePrefix NextHop Metric RefCnt Use Flags Iface.
bool ipv6Default(const QByteArray &table)
{
    // This table has no heading line, so every line is examined; the empty last line has too few
    // fields and is skipped.
    for (const QByteArray &line : table.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 10 || f[9] == "lo")
            continue;
        bool ok = false;
        const unsigned flags = f[8].toUInt(&ok, 16);
        // A default route is 32 zero digits with prefix length 00, which is ::/0.
        if (ok && f[0] == QByteArray(32, '0') && f[1] == "00" && (flags & kRouteUp))
            return true;
    }
    return false;
}

} // namespace

bool HasDefaultRoute(const QByteArray &ipv4Routes, const QByteArray &ipv6Routes)
{
    return ipv4Default(ipv4Routes) || ipv6Default(ipv6Routes);
}

int InternetGetConnectedState(DWORD *lpdwFlags, DWORD)
{
    const bool online = connectedStateSource()
                            ? connectedStateSource()()
                            : HasDefaultRoute(readAll("/proc/net/route"), readAll("/proc/net/ipv6_route"));
    // lpdwFlags may be null; the result is 1 or 0 either way.
    if (lpdwFlags)
        *lpdwFlags = online ? INTERNET_CONNECTION_LAN : INTERNET_CONNECTION_OFFLINE;
    return online ? 1 : 0;
}

void setConnectedStateSource(std::function<bool()> source_) { connectedStateSource() = std::move(source_); }

} // namespace inet
