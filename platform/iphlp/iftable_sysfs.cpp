/*
 * Maps kernel link facts to MIB values: the ARPHRD hardware type and a wireless flag to an
 * interface type, and the operational state and flags to an operational status. The link's speed
 * and wireless nature are read from sysfs with plain system calls. A sysfs read that fails gives
 * the neutral answer: speed 0 or not wireless.
 */
#include "platform/iphlp/LinkMapping.h"

#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_arp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace iphlp {

DWORD ifTypeOf(unsigned arphrdType, bool wireless)
{
    switch (arphrdType) {
    // Wi-Fi devices also report Ethernet framing, so the wireless flag decides between the two.
    case ARPHRD_ETHER:
    case ARPHRD_EETHER:
        return wireless ? IF_TYPE_IEEE80211 : IF_TYPE_ETHERNET_CSMACD;
    case ARPHRD_IEEE80211:
    case ARPHRD_IEEE80211_PRISM:
    case ARPHRD_IEEE80211_RADIOTAP:
        return IF_TYPE_IEEE80211;
    case ARPHRD_LOOPBACK:
        return IF_TYPE_SOFTWARE_LOOPBACK;
    case ARPHRD_PPP:
        return IF_TYPE_PPP;
    case ARPHRD_SLIP:
    case ARPHRD_CSLIP:
    case ARPHRD_SLIP6:
    case ARPHRD_CSLIP6:
        return IF_TYPE_SLIP;
    case ARPHRD_IEEE802:
    case ARPHRD_IEEE802_TR:
        return IF_TYPE_ISO88025_TOKENRING;
    case ARPHRD_FDDI:
        return IF_TYPE_FDDI;
    case ARPHRD_IEEE1394:
        return IF_TYPE_IEEE1394;
    case ARPHRD_TUNNEL:
    case ARPHRD_TUNNEL6:
    case ARPHRD_SIT:
    case ARPHRD_IPGRE:
    case ARPHRD_IP6GRE:
        return IF_TYPE_TUNNEL;
    default:
        return IF_TYPE_OTHER;
    }
}

DWORD operStatusOf(unsigned operState, unsigned flags)
{
    const bool adminUp = flags & IFF_UP;
    // Either flag counts as carrier present.
    const bool carrier = flags & (IFF_RUNNING | IFF_LOWER_UP);
    switch (operState) {
    case IF_OPER_UP:
        return MIB_IF_OPER_STATUS_OPERATIONAL;
    case IF_OPER_DORMANT:
        return MIB_IF_OPER_STATUS_CONNECTING;
    case IF_OPER_DOWN:
    case IF_OPER_LOWERLAYERDOWN:
        // Down while administratively up reads as disconnected, as with an unplugged cable. Down
        // while administratively down reads as non-operational.
        return adminUp ? MIB_IF_OPER_STATUS_DISCONNECTED : MIB_IF_OPER_STATUS_NON_OPERATIONAL;
    case IF_OPER_UNKNOWN:
        // Drivers that do not track the state (the loopback, many virtual links) leave it unknown.
        if (!adminUp)
            return MIB_IF_OPER_STATUS_NON_OPERATIONAL;
        return carrier ? MIB_IF_OPER_STATUS_OPERATIONAL : MIB_IF_OPER_STATUS_DISCONNECTED;
    default: // not present, testing
        return MIB_IF_OPER_STATUS_NON_OPERATIONAL;
    }
}

// sysfs reports Mbit/s; the row holds bit/s and saturates at the DWORD maximum. 1000 gives
// 1,000,000,000. Anything above 4294, such as 10000, gives 4,294,967,295.
DWORD speedFromMbits(long long mbits)
{
    // Zero or negative, as for a speed not known, gives 0.
    if (mbits <= 0)
        return 0;
    constexpr long long most = std::numeric_limits<DWORD>::max();
    return mbits > most / 1000000 ? static_cast<DWORD>(most) : static_cast<DWORD>(mbits * 1000000);
}

// Read with plain system calls: the stream library's first use builds its
// locale tables, a cost out of all proportion to reading one number.
DWORD sysfsSpeed(const std::string &ifName)
{
    const std::string path = "/sys/class/net/" + ifName + "/speed";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    // The zeroed buffer is read to at most 31 bytes, so the text stays terminated for strtoll.
    char text[32] = {};
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    // Reading fails (EINVAL) for links without a speed, such as the loopback.
    if (got <= 0)
        return 0;
    char *end = nullptr;
    errno = 0;
    const long long mbits = std::strtoll(text, &end, 10);
    // No digits, or a value out of range, gives 0.
    if (end == text || errno != 0)
        return 0;
    return speedFromMbits(mbits);
}

bool sysfsIsWireless(const std::string &ifName)
{
    const std::string link = "/sys/class/net/" + ifName;
    struct stat info {};
    // Either entry, the wireless directory or the phy80211 link, marks the device as wireless.
    return ::stat((link + "/wireless").c_str(), &info) == 0 || ::stat((link + "/phy80211").c_str(), &info) == 0;
}

} // namespace iphlp
