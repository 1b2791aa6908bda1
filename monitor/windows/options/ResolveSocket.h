#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace inet::module {
class Socket;
}

// The TCP client socket of the ping host check: it connects to RemoteHost on
// RemotePort and, once connected, tells the address it reached. A name is
// looked up first, through a lookup that tests can replace. From Connect until
// Close the socket counts as open, whether the attempt is still running,
// connected or failed.
class ResolveSocket final : public QObject {
    Q_OBJECT
public:
    explicit ResolveSocket(QObject *parent = nullptr);
    ~ResolveSocket() override;

    QString RemoteHost;
    std::uint16_t RemotePort = 80;

    bool isClosed() const { return closed_; }
    // Starts a connection attempt; the answer comes as Connected, or never.
    void Connect();
    void Close();
    // The dotted address of the connected peer; empty before a connection.
    QString RemoteHostIP() const { return remoteHostIP_; }

    // Looks a name up and calls done with its addresses as text (none when it is unknown).
    using NameLookup =
        std::function<void(const QString &name, QObject *context, std::function<void(const QStringList &)> done)>;
    // Replaces the lookup (an empty one restores the system's); returns the previous.
    static NameLookup setNameLookup(NameLookup lookup);

Q_SIGNALS:
    void Connected();

private:
    void connectTo(const QStringList &addresses, std::uint64_t attempt);

    std::unique_ptr<inet::module::Socket> socket_; // made at the first connection
    bool closed_ = true;
    std::uint64_t attempt_ = 0; // answers of an earlier attempt are dropped
    QString remoteHostIP_;
};
