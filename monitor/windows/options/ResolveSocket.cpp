/*
 * Implements the ping host check's socket. Connect trims RemoteHost and goes straight to connectTo
 * for a dotted IPv4 address; any other text goes through the replaceable name lookup first.
 * connectTo hands the first IPv4 address to the network module's socket. Every Connect and Close
 * raises attempt_, and a lookup answer or socket callback is dropped when it carries an older
 * attempt number or arrives after Close. So only the latest open attempt can emit Connected. The
 * lookup is a function-local static that every ResolveSocket shares.
 */
#include "monitor/windows/options/ResolveSocket.h"

#include "platform/inet/NetModule.h"

#include <QPointer>

#include <arpa/inet.h>

namespace {

// A dotted IPv4 address, as the ping probe needs one.
bool isIPv4(const QString &text)
{
    in_addr address{};
    return ::inet_pton(AF_INET, text.toLatin1().constData(), &address) == 1;
}

void systemLookup(const QString &name, QObject *context, std::function<void(const QStringList &)> done)
{
    // When the module is present, it decides when and how done is called.
    if (const inet::module::Api *api = inet::module::api())
        api->lookUp(name, context, std::move(done));
    // Without the network module nothing can be looked up: the attempt never connects.
}

ResolveSocket::NameLookup &currentLookup()
{
    // Initialised once on first use with the system lookup; setNameLookup overwrites this same
    // object.
    static ResolveSocket::NameLookup lookup = systemLookup;
    return lookup;
}

} // namespace

ResolveSocket::ResolveSocket(QObject *parent) : QObject(parent) {}

ResolveSocket::~ResolveSocket() = default;

ResolveSocket::NameLookup ResolveSocket::setNameLookup(NameLookup lookup)
{
    NameLookup previous = currentLookup();
    // An empty function would crash when Connect calls it, so an empty argument puts systemLookup
    // back.
    currentLookup() = lookup ? std::move(lookup) : NameLookup(systemLookup);
    return previous;
}

void ResolveSocket::Connect()
{
    // Close aborts any running attempt and raises attempt_, so that attempt's late answers fail
    // the check in connectTo and in the socket callback.
    Close();
    closed_ = false;
    // Close has already raised the counter, and this raises it again. For example, 4 becomes 5 in
    // Close and then 6 here, and 6 is the number the answers of this attempt must carry.
    const std::uint64_t attempt = ++attempt_;
    const QString host = RemoteHost.trimmed();
    if (isIPv4(host)) {
        connectTo({host}, attempt);
        return;
    }
    // The lookup's answer carries this attempt's number; connectTo compares it with attempt_
    // before using it.
    currentLookup()(host, this, [this, attempt](const QStringList &addresses) { connectTo(addresses, attempt); });
}

void ResolveSocket::connectTo(const QStringList &addresses, std::uint64_t attempt)
{
    // This drops the answer of a superseded attempt, or one that arrives after Close.
    if (attempt != attempt_ || closed_)
        return;
    // The ping probe needs an IPv4 address; a host without one never connects here.
    for (const QString &address : addresses) {
        if (!isIPv4(address))
            continue;
        // The socket is created once and reused by later attempts. Without the network module,
        // nothing connects.
        if (!socket_) {
            const inet::module::Api *api = inet::module::api();
            if (!api)
                return;
            socket_.reset(api->newSocket());
        }
        // If the object is destroyed before the socket answers, self becomes null and the callback
        // does nothing.
        const QPointer<ResolveSocket> self(this);
        socket_->connectTo(address, RemotePort, [self, attempt](const QString &peer) {
            if (!self || attempt != self->attempt_ || self->closed_)
                return;
            self->remoteHostIP_ = peer;
            Q_EMIT self->Connected();
        });
        // Only the first IPv4 address in the list is tried, even if it fails.
        return;
    }
}

void ResolveSocket::Close()
{
    ++attempt_;
    if (socket_)
        socket_->abort();
    closed_ = true;
}
