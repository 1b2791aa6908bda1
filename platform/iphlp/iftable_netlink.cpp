/*
 * Implements the interface source over rtnetlink. Every request goes through exchange, which
 * serialises callers on one process-wide socket and replaces that socket after a broken exchange.
 * Callbacks turn each RTM_NEWLINK, RTM_NEWADDR or RTM_NEWROUTE answer into a row or an index. Link
 * rows take their name, alias, MTU, hardware address, counters and state from attributes, and
 * their type and speed from sysfs facts cached for ten seconds per name. The caller's vector or
 * index is written only when the exchange ended without error.
 */
#include "platform/iphlp/NetlinkInterfaceSource.h"

#include "platform/iphlp/LinkMapping.h"

#include <linux/if.h>
#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace iphlp {
namespace {

// An rtnetlink socket and the buffer its answers are read into.
class Netlink final {
public:
    // A socket or bind failure leaves fd_ at -1, and open() then reports false.
    Netlink()
    {
        fd_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
        if (fd_ < 0)
            return;
        // With a two-second receive timeout, a lost answer makes recv fail instead of blocking.
        // The failure then drops the socket in exchange.
        timeval timeout{2, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        // nl_pid 0 in bind lets the kernel choose this socket's port id.
        sockaddr_nl local{};
        local.nl_family = AF_NETLINK;
        if (::bind(fd_, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~Netlink()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Copies would close the same descriptor twice.
    Netlink(const Netlink &) = delete;
    Netlink &operator=(const Netlink &) = delete;

    bool open() const { return fd_ >= 0; }

    // Sends one request and hands every answer message to onMessage until the
    // dump ends (or, without NLM_F_DUMP, the single answer came). Returns 0,
    // or the kernel's (positive) error number, or -1 when the exchange broke.
    int request(nlmsghdr *message, const std::function<void(const nlmsghdr *)> &onMessage)
    {
        // The counter is shared by every socket. Each request gets a new number, so answers to an
        // earlier request can be recognised and skipped.
        static std::atomic<unsigned> sequence{1};
        message->nlmsg_seq = sequence++;
        message->nlmsg_pid = 0;
        // A netlink address with nl_pid 0 names the kernel.
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (::sendto(fd_, message, message->nlmsg_len, 0, reinterpret_cast<sockaddr *>(&kernel), sizeof kernel) < 0)
            return -1;
        // A dump ends at NLMSG_DONE; a plain request ends with its first matching answer.
        const bool dump = message->nlmsg_flags & NLM_F_DUMP;
        char *const buffer = reinterpret_cast<char *>(storage_.get());
        for (;;) {
            // One recv can hold several messages, and a dump can span several recvs. A timeout or
            // closed socket returns -1.
            const ssize_t got = ::recv(fd_, buffer, BufferBytes, 0);
            if (got <= 0)
                return -1;
            auto length = static_cast<unsigned>(got);
            // NLMSG_NEXT shrinks length as it walks. NLMSG_OK stops once the bytes left cannot
            // hold a whole message.
            for (auto *h = reinterpret_cast<const nlmsghdr *>(buffer); NLMSG_OK(h, length); h = NLMSG_NEXT(h, length)) {
                if (h->nlmsg_seq != message->nlmsg_seq)
                    continue;
                if (h->nlmsg_type == NLMSG_DONE)
                    return 0;
                // An NLMSG_ERROR with error 0 is an acknowledgement. Otherwise the kernel's
                // negative errno is returned positive, so -ENETUNREACH becomes ENETUNREACH.
                if (h->nlmsg_type == NLMSG_ERROR) {
                    const auto *error = static_cast<const nlmsgerr *>(NLMSG_DATA(h));
                    return error->error == 0 ? 0 : -error->error;
                }
                onMessage(h);
                if (!dump)
                    return 0;
            }
        }
    }

private:
    // The 64 KiB receive area is allocated as nlmsghdr elements, so its start is aligned for the
    // header casts in request.
    static constexpr std::size_t BufferBytes = 65536;
    int fd_ = -1;
    // Kept with the socket, which the process shares (see exchange below).
    std::unique_ptr<nlmsghdr[]> storage_{new nlmsghdr[BufferBytes / sizeof(nlmsghdr)]};
};

// Runs one exchange on the process's netlink socket. The interface table is
// read at every sampling tick, so the socket is opened once and kept; an
// exchange that broke (a timeout, an overrun) closes it, and the next one
// starts on a fresh socket. Answers left over from an earlier exchange carry
// another sequence number and are passed over. Returns as Netlink::request,
// and -1 when no socket can be had.
int exchange(nlmsghdr *message, const std::function<void(const nlmsghdr *)> &onMessage)
{
    static std::mutex mutex;
    static std::unique_ptr<Netlink> link;
    // The lock covers the socket, its buffer and the sequence of one send and its answers.
    std::lock_guard guard(mutex);
    if (!link) {
        link = std::make_unique<Netlink>();
        // No socket is kept after a failed open, so the next call tries again.
        if (!link->open()) {
            link.reset();
            return -1;
        }
    }
    const int rc = link->request(message, onMessage);
    // Only a broken exchange (negative) drops the socket. A kernel error number means the exchange
    // itself completed, so the socket is kept.
    if (rc < 0)
        link.reset();
    return rc;
}

// Copies at most the attribute's payload into a zeroed T. A shorter attribute leaves the rest
// zero, and a longer one is cut. memcpy also avoids an unaligned read.
template <typename T> T attrValue(const rtattr *a)
{
    T value{};
    std::memcpy(&value, RTA_DATA(a), std::min<std::size_t>(sizeof value, RTA_PAYLOAD(a)));
    return value;
}

std::string attrText(const rtattr *a)
{
    const auto *text = static_cast<const char *>(RTA_DATA(a));
    // strnlen bounds the text by the payload, so an attribute without a NUL still stops inside it.
    return std::string(text, strnlen(text, RTA_PAYLOAD(a)));
}

// Keeps at most capacity bytes of UTF-8 text without cutting a character.
std::size_t fitUtf8(const std::string &text, std::size_t capacity)
{
    if (text.size() <= capacity)
        return text.size();
    // text[end] is the first byte cut off. If it is a continuation byte, the character straddles
    // the cut, so end moves back to that character's lead byte. For example, "aé" (61 C3 A9) with
    // capacity 2 keeps 1 byte.
    std::size_t end = capacity;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

// A link's kind and speed from sysfs, read again only after a while: the
// table is read every sampling tick, and neither changes from tick to tick.
struct LinkFacts {
    bool wireless = false;
    DWORD speed = 0;
    // When the facts were read, measured against FreshFor.
    std::chrono::steady_clock::time_point read;
};

LinkFacts linkFacts(const std::string &name)
{
    static std::mutex mutex;
    static std::map<std::string, LinkFacts> known;
    constexpr auto FreshFor = std::chrono::seconds(10);
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard guard(mutex);
    auto it = known.find(name);
    // An entry is refreshed when it is missing or ten seconds old.
    if (it == known.end() || now - it->second.read >= FreshFor) {
        // Names of removed links stay in the map, so it is emptied once it passes 256 names.
        if (known.size() > 256)
            known.clear();
        // insert_or_assign replaces a stale entry in place.
        it = known.insert_or_assign(name, LinkFacts{sysfsIsWireless(name), sysfsSpeed(name), now}).first;
    }
    return it->second;
}

// payload is the number of attribute bytes after the ifinfomsg.
MIB_IFROW rowOf(const ifinfomsg *info, unsigned payload)
{
    MIB_IFROW row{};
    row.dwIndex = static_cast<DWORD>(info->ifi_index);
    std::string name;
    std::string alias;
    // This stays unknown when the kernel sends no IFLA_OPERSTATE.
    unsigned operState = IF_OPER_UNKNOWN;
    // Either order ends with the 64-bit values: a later IFLA_STATS64 overwrites them, and a later
    // IFLA_STATS is skipped.
    bool haveStats64 = false;
    for (auto *a = IFLA_RTA(info); RTA_OK(a, payload); a = RTA_NEXT(a, payload)) {
        switch (a->rta_type) {
        case IFLA_IFNAME:
            name = attrText(a);
            break;
        case IFLA_IFALIAS:
            alias = attrText(a);
            break;
        case IFLA_MTU:
            row.dwMtu = attrValue<std::uint32_t>(a);
            break;
        case IFLA_OPERSTATE:
            operState = attrValue<std::uint8_t>(a);
            break;
        case IFLA_ADDRESS: {
            // A longer hardware address is cut to the row's field.
            const auto length = std::min<std::size_t>(RTA_PAYLOAD(a), sizeof row.bPhysAddr);
            std::memcpy(row.bPhysAddr, RTA_DATA(a), length);
            row.dwPhysAddrLen = static_cast<DWORD>(length);
            break;
        }
        case IFLA_STATS64: {
            const auto s = attrValue<rtnl_link_stats64>(a);
            haveStats64 = true;
            // The cast keeps the low 32 bits. For example, 5,000,000,000 received bytes read as
            // 705,032,704.
            row.dwInOctets = static_cast<DWORD>(s.rx_bytes);
            row.dwOutOctets = static_cast<DWORD>(s.tx_bytes);
            // Multicast packets are counted within rx_packets. The min keeps the unsigned
            // subtraction from wrapping: with 100 packets and 30 multicast this gives 70, and with
            // 120 multicast it gives 0.
            row.dwInUcastPkts = static_cast<DWORD>(s.rx_packets - std::min(s.multicast, s.rx_packets));
            row.dwInNUcastPkts = static_cast<DWORD>(s.multicast);
            row.dwOutUcastPkts = static_cast<DWORD>(s.tx_packets);
            row.dwInDiscards = static_cast<DWORD>(s.rx_dropped);
            row.dwOutDiscards = static_cast<DWORD>(s.tx_dropped);
            row.dwInErrors = static_cast<DWORD>(s.rx_errors);
            row.dwOutErrors = static_cast<DWORD>(s.tx_errors);
            row.dwInUnknownProtos = static_cast<DWORD>(s.rx_nohandler);
            break;
        }
        case IFLA_STATS:
            if (!haveStats64) {
                const auto s = attrValue<rtnl_link_stats>(a);
                row.dwInOctets = s.rx_bytes;
                row.dwOutOctets = s.tx_bytes;
                row.dwInUcastPkts = s.rx_packets - std::min(s.multicast, s.rx_packets);
                row.dwInNUcastPkts = s.multicast;
                row.dwOutUcastPkts = s.tx_packets;
                row.dwInDiscards = s.rx_dropped;
                row.dwOutDiscards = s.tx_dropped;
                row.dwInErrors = s.rx_errors;
                row.dwOutErrors = s.tx_errors;
                row.dwInUnknownProtos = s.rx_nohandler;
            }
            break;
        default:
            break;
        }
    }
    // Names are ASCII in practice; each byte becomes one UTF-16 unit, the last unit stays NUL.
    for (std::size_t i = 0; i < name.size() && i < 255; ++i)
        row.wszName[i] = static_cast<unsigned char>(name[i]);
    // The alias, when one is set, becomes the description.
    const std::string &description = alias.empty() ? name : alias;
    // One byte of bDescr is held back, so the zeroed row keeps a terminating byte after the text.
    row.dwDescrLen = static_cast<DWORD>(fitUtf8(description, sizeof row.bDescr - 1));
    std::memcpy(row.bDescr, description.data(), row.dwDescrLen);
    const LinkFacts facts = linkFacts(name);
    // The wireless fact matters for Ethernet-framed links, which Wi-Fi devices also use.
    row.dwType = ifTypeOf(info->ifi_type, facts.wireless);
    row.dwSpeed = facts.speed;
    row.dwAdminStatus = (info->ifi_flags & IFF_UP) ? MIB_IF_ADMIN_STATUS_UP : MIB_IF_ADMIN_STATUS_DOWN;
    row.dwOperStatus = operStatusOf(operState, info->ifi_flags);
    return row;
}

// Builds the mask in host order, then converts it to network order. Prefix 24 gives 0xFFFFFF00,
// which is 255.255.255.0. Zero is handled apart because shifting a 32-bit value by 32 is
// undefined. Lengths above 32 are treated as 32.
IPAddr maskOf(unsigned prefixLength)
{
    const std::uint32_t host = prefixLength == 0 ? 0 : ~std::uint32_t{0} << (32 - std::min(prefixLength, 32u));
    return htonl(host);
}

} // namespace

DWORD NetlinkInterfaceSource::interfaces(std::vector<MIB_IFROW> &rows)
{
    struct {
        nlmsghdr header;
        ifinfomsg info;
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg));
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    // AF_UNSPEC asks for every link.
    request.info.ifi_family = AF_UNSPEC;
    std::vector<MIB_IFROW> found;
    const int rc = exchange(&request.header, [&found](const nlmsghdr *h) {
        // Answers of another type, or too short to hold an ifinfomsg, are skipped.
        if (h->nlmsg_type != RTM_NEWLINK || h->nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg)))
            return;
        const auto *info = static_cast<const ifinfomsg *>(NLMSG_DATA(h));
        found.push_back(rowOf(info, IFLA_PAYLOAD(h)));
    });
    // A kernel error and a broken exchange both become ERROR_NOT_SUPPORTED, and rows is left as it
    // was.
    if (rc != 0)
        return ERROR_NOT_SUPPORTED;
    rows = std::move(found);
    return NO_ERROR;
}

DWORD NetlinkInterfaceSource::addresses(std::vector<MIB_IPADDRROW> &rows)
{
    struct {
        nlmsghdr header;
        ifaddrmsg info;
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ifaddrmsg));
    request.header.nlmsg_type = RTM_GETADDR;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.info.ifa_family = AF_INET;
    std::vector<MIB_IPADDRROW> found;
    const int rc = exchange(&request.header, [&found](const nlmsghdr *h) {
        if (h->nlmsg_type != RTM_NEWADDR || h->nlmsg_len < NLMSG_LENGTH(sizeof(ifaddrmsg)))
            return;
        const auto *info = static_cast<const ifaddrmsg *>(NLMSG_DATA(h));
        // The family is checked again in each answer, so only IPv4 rows are built.
        if (info->ifa_family != AF_INET)
            return;
        MIB_IPADDRROW row{};
        row.dwIndex = info->ifa_index;
        row.dwMask = maskOf(info->ifa_prefixlen);
        row.dwReasmSize = 65535;
        // Starts from the header's 8-bit flags. An IFA_FLAGS attribute, when present, replaces
        // them with the full 32-bit set.
        std::uint32_t flags = info->ifa_flags;
        bool haveLocal = false;
        unsigned payload = IFA_PAYLOAD(h);
        for (auto *a = IFA_RTA(info); RTA_OK(a, payload); a = RTA_NEXT(a, payload)) {
            switch (a->rta_type) {
            case IFA_LOCAL: // on a point-to-point link IFA_ADDRESS is the peer
                row.dwAddr = attrValue<std::uint32_t>(a);
                haveLocal = true;
                break;
            case IFA_ADDRESS:
                // IFA_LOCAL wins in either order; IFA_ADDRESS is used only when no local address
                // came.
                if (!haveLocal)
                    row.dwAddr = attrValue<std::uint32_t>(a);
                break;
            case IFA_BROADCAST:
                row.dwBCastAddr = attrValue<std::uint32_t>(a);
                break;
            case IFA_FLAGS:
                flags = attrValue<std::uint32_t>(a);
                break;
            default:
                break;
            }
        }
        // Primary unless secondary, dynamic unless permanent. For example, flags holding only
        // IFA_F_PERMANENT give MIB_IPADDR_PRIMARY.
        row.wType = static_cast<WORD>(((flags & IFA_F_SECONDARY) ? 0 : MIB_IPADDR_PRIMARY) |
                                      ((flags & IFA_F_PERMANENT) ? 0 : MIB_IPADDR_DYNAMIC));
        found.push_back(row);
    });
    if (rc != 0)
        return ERROR_NOT_SUPPORTED;
    rows = std::move(found);
    return NO_ERROR;
}

DWORD NetlinkInterfaceSource::bestInterface(IPAddr destination, DWORD &index)
{
    struct {
        nlmsghdr header;
        rtmsg route;
        // Room for the RTA_DST attribute appended below.
        char attributes[64];
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.header.nlmsg_type = RTM_GETROUTE;
    // Without NLM_F_DUMP, the kernel answers with the single route it would use.
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.route.rtm_family = AF_INET;
    // A 32-bit destination length asks about this one host address.
    request.route.rtm_dst_len = 32;
    // The attribute starts right after the aligned header and rtmsg, and the length then grows to
    // take it in. destination is copied in the order the caller gave it.
    auto *dst = reinterpret_cast<rtattr *>(reinterpret_cast<char *>(&request) + NLMSG_ALIGN(request.header.nlmsg_len));
    dst->rta_type = RTA_DST;
    dst->rta_len = RTA_LENGTH(sizeof destination);
    std::memcpy(RTA_DATA(dst), &destination, sizeof destination);
    request.header.nlmsg_len = NLMSG_ALIGN(request.header.nlmsg_len) + RTA_ALIGN(dst->rta_len);

    bool found = false;
    DWORD out = 0;
    const int rc = exchange(&request.header, [&](const nlmsghdr *h) {
        if (h->nlmsg_type != RTM_NEWROUTE || h->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg)))
            return;
        const auto *route = static_cast<const rtmsg *>(NLMSG_DATA(h));
        unsigned payload = RTM_PAYLOAD(h);
        // If several RTA_OIF attributes appear, the last one wins.
        for (auto *a = RTM_RTA(route); RTA_OK(a, payload); a = RTA_NEXT(a, payload)) {
            if (a->rta_type == RTA_OIF) {
                out = attrValue<std::uint32_t>(a);
                found = true;
            }
        }
    });
    // A broken exchange reads as not supported. A kernel error, such as no route, or an answer
    // without an output interface reads as unreachable.
    if (rc < 0)
        return ERROR_NOT_SUPPORTED;
    if (rc > 0 || !found)
        return ERROR_NETWORK_UNREACHABLE;
    index = out;
    return NO_ERROR;
}

} // namespace iphlp
