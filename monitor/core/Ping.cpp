/*
 * Runs one ICMP echo probe per call. ProbeHost starts Windows Sockets, turns a dotted host into an
 * address, sends a payload of PacketSize dashes, compares the echoed data with it and releases the
 * sockets again. GetPingTime is the sampling tick's entry point and counts probes whose data did
 * not come back intact. The Pinger remembers only the last host it could not resolve, so repeated
 * probes of that host ask the user once.
 */
#include "monitor/core/Ping.h"

#include "monitor/core/Module1.h"
#include "platform/runtime/MsgBox.h"

#include <QByteArray>
#include <QStringList>

#include <cstring>
#include <stdexcept>

namespace Ping {

namespace {
// 257 is 1 + 1 × 256: major version 1 in the low byte and minor 1 in the high byte, the same split
// that LoByte and HiByte apply to wVersion.
constexpr WORD WinsockVersion11 = 257;
constexpr int MinSockets = 1;

QByteArray replyData(const ICMP_ECHO_REPLY &reply)
{
    // The data end at the first zero byte, or fill all ReplyDataSize bytes when there is none. The
    // dash payload holds no zero byte, so the cut marks its end.
    const void *end = std::memchr(reply.Data, '\0', sizeof reply.Data);
    const auto length = end ? static_cast<const char *>(end) - reply.Data : qsizetype{sizeof reply.Data};
    return QByteArray(reply.Data, length);
}
} // namespace

QByteArray Pinger::payload() const
{
    const std::int16_t size = m_.PacketSize;
    // ProbeHost catches this and reports the probe as failed.
    if (size < 0)
        throw std::invalid_argument("negative packet size");
    return QByteArray(size, '-');
}

std::int32_t Pinger::GetPingTime()
{
    const PingResult result = ProbeHost(m_.PingHost, m_.PingTimeout);
    // Probes never sent also land here (blank host, sockets not started, unresolved host), because
    // their result has DataOK false.
    if (!result.DataOK)
        ++BadPingReplies;
    return result.Success ? result.RoundTrip : 0;
}

PingResult Pinger::ProbeHost(QString Host, std::int32_t Timeout)
{
    // The sampling tick probes at every ping period: a host name that was
    // stored unresolved is reported once, not at every period.
    const bool toldAlready = Host == unresolvedHost_;
    // The comparison above comes first. Clearing then means a probe of any other host forgets the
    // unresolved one, while the same name is stored again below, so its repeated probes stay
    // quiet.
    unresolvedHost_.clear();
    if (Host.trimmed().isEmpty())
        return {};
    // StartSockets has already told the user and undone its start when it fails, so no cleanup is
    // owed here.
    if (!StartSockets())
        return {};
    PingResult result;
    try {
        if (!Host.contains(u'.')) {
            unresolvedHost_ = Host;
            if (!toldAlready)
                vb::MsgBox(QStringLiteral("Please Resolve the ping host"), vb::vbOKOnly);
        } else {
            ICMP_ECHO_REPLY reply{};
            const std::int32_t roundTrip = SendIcmpEcho(Host, reply, Timeout);
            const QByteArray data = replyData(reply);
            // Only a success status fills the result; a failure status or no reply leaves every
            // field false or 0.
            if (reply.Status == IP_SUCCESS)
                result = {true, roundTrip, data == payload()};
        }
    } catch (const std::exception &) {
        result = {};
    }
    // Every path after a successful start reaches this, thrown ones included, so each WSAStartup
    // is paired with one WSACleanup.
    CleanupSockets();
    return result;
}

std::int32_t Pinger::SendIcmpEcho(const QString &Host, ICMP_ECHO_REPLY &Reply, std::int32_t Timeout) const
{
    const QByteArray request = payload();
    // The address is resolved before the ICMP handle is created, so an address that throws leaves
    // no handle open.
    const IPAddr destination = GetHostAddress(Host);
    HANDLE handle = IcmpCreateFile();
    // A negative time-out would wait for days; it waits not at all.
    const DWORD wait = Timeout < 0 ? 0 : static_cast<DWORD>(Timeout);
    const DWORD replies = IcmpSendEcho(handle, destination, request.constData(), static_cast<WORD>(request.size()),
                                       nullptr, &Reply, sizeof(ICMP_ECHO_REPLY), wait);
    const std::int32_t result =
        replies != 0 ? static_cast<std::int32_t>(Reply.RoundTripTime) : -static_cast<std::int32_t>(Reply.Status);
    IcmpCloseHandle(handle);
    return result;
}

std::uint32_t GetHostAddress(const QString &Host)
{
    const QStringList parts = Host.split(u'.');
    if (parts.size() > 4)
        throw std::invalid_argument("too many address parts");
    // Three or fewer parts, such as 10.0.0, give 0 rather than an error.
    if (parts.size() < 4)
        return 0;
    unsigned char bytes[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int part = parts[i].trimmed().toInt(&ok);
        if (!ok)
            throw std::invalid_argument("address part is not a number");
        // Each part is cut to its low byte, so 256 becomes 0 and -1 becomes 255.
        bytes[i] = static_cast<unsigned char>(part & 0xFF);
    }
    std::uint32_t address = 0;
    std::memcpy(&address, bytes, 4);
    return address;
}

bool StartSockets()
{
    WSADATA data{};
    if (WSAStartup(WinsockVersion11, &data) != 0) {
        vb::MsgBox(QStringLiteral("Windows Sockets For 32 bit Windows environments is Not successfully responding."),
                   vb::vbOKOnly);
        return false;
    }
    const std::int16_t major = LoByte(data.wVersion);
    const std::int16_t minor = HiByte(data.wVersion);
    // Startup succeeded here, so each rejection below must call CleanupSockets to undo it; the
    // failure above had nothing to undo.
    if (major < 1 || (major == 1 && minor < 1)) {
        vb::MsgBox(QStringLiteral("Windows Sockets Version %1.%2 is Not supported by Windows Sockets For 32 bit "
                                  "Windows environments.")
                       .arg(major)
                       .arg(minor),
                   vb::vbExclamation);
        CleanupSockets();
        return false;
    }
    if (data.iMaxSockets < MinSockets) {
        vb::MsgBox(QStringLiteral("This application requires a minimum of ") + QString::number(MinSockets) +
                       QStringLiteral(" supported sockets."),
                   vb::vbExclamation);
        CleanupSockets();
        return false;
    }
    return true;
}

void CleanupSockets()
{
    const int result = WSACleanup();
    if (result != 0)
        vb::MsgBox(QStringLiteral("Windows Sockets Error %1 occurred in Cleanup.").arg(result), vb::vbExclamation);
}

std::int16_t LoByte(std::int32_t value) { return static_cast<std::int16_t>(value & 255); }

// The second byte: 513 gives HiByte 2 and LoByte 1.
std::int16_t HiByte(std::int32_t value) { return static_cast<std::int16_t>((value / 256) & 255); }

} // namespace Ping
