#include "monitor/windows/options/ResolveSocket.h"

#include <QHostInfo>
#include <QTcpSocket>

namespace {

void systemLookup(const QString &name, QObject *context, std::function<void(const QList<QHostAddress> &)> done)
{
    QHostInfo::lookupHost(name, context, [done = std::move(done)](const QHostInfo &info) { done(info.addresses()); });
}

ResolveSocket::NameLookup &currentLookup()
{
    static ResolveSocket::NameLookup lookup = systemLookup;
    return lookup;
}

} // namespace

ResolveSocket::ResolveSocket(QObject *parent)
    : QObject(parent)
    , socket_(new QTcpSocket(this))
{
    connect(socket_, &QTcpSocket::connected, this, [this] {
        remoteHostIP_ = socket_->peerAddress().toString();
        Q_EMIT Connected();
    });
}

ResolveSocket::~ResolveSocket() = default;

ResolveSocket::NameLookup ResolveSocket::setNameLookup(NameLookup lookup)
{
    NameLookup previous = currentLookup();
    currentLookup() = lookup ? std::move(lookup) : NameLookup(systemLookup);
    return previous;
}

void ResolveSocket::Connect()
{
    Close();
    closed_ = false;
    const std::uint64_t attempt = ++attempt_;
    const QHostAddress literal(RemoteHost.trimmed());
    if (!literal.isNull()) {
        connectTo({literal}, attempt);
        return;
    }
    currentLookup()(RemoteHost.trimmed(), this, [this, attempt](const QList<QHostAddress> &addresses) {
        connectTo(addresses, attempt);
    });
}

void ResolveSocket::connectTo(const QList<QHostAddress> &addresses, std::uint64_t attempt)
{
    if (attempt != attempt_ || closed_)
        return;
    // The ping probe needs an IPv4 address; a host without one never connects here.
    for (const QHostAddress &address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            socket_->connectToHost(address, RemotePort);
            return;
        }
    }
}

void ResolveSocket::Close()
{
    ++attempt_;
    socket_->abort();
    closed_ = true;
}
