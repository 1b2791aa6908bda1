/*
 * Answers Winsock::LocalIP with an IPv4 address of this machine. A function installed through
 * setLocalAddressSource answers when one is set; otherwise the answer is the first interface that
 * getifaddrs lists as up, not loopback and holding an IPv4 address. When getifaddrs fails or no
 * interface qualifies, the answer is 127.0.0.1.
 */
#include "platform/inet/Winsock.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace inet {

namespace {

std::function<QString()> &localAddressSource()
{
    static std::function<QString()> current;
    return current;
}

QString firstInterfaceAddress()
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return QStringLiteral("127.0.0.1");
    QString found;
    // The loop stops at the first address inet_ntop could format, so later interfaces are never
    // examined.
    for (ifaddrs *entry = list; entry && found.isEmpty(); entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto *address = reinterpret_cast<const sockaddr_in *>(entry->ifa_addr);
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text))
            found = QString::fromLatin1(text);
    }
    freeifaddrs(list);
    return found.isEmpty() ? QStringLiteral("127.0.0.1") : found;
}

} // namespace

QString Winsock::LocalIP() const { return localAddressSource() ? localAddressSource()() : firstInterfaceAddress(); }

// Storing an empty function brings back the interface scan, because LocalIP checks the stored
// function before calling it.
void setLocalAddressSource(std::function<QString()> source_) { localAddressSource() = std::move(source_); }

} // namespace inet
