#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// The network code (HTTP/HTTPS transfers, TCP connection tests and name
// lookups on Qt Network) lives in a module of its own that is loaded when it
// is first used: Qt Network and the libraries it brings (Kerberos, proxy
// detection, TLS) then cost a program nothing until it goes online. The
// module is built with the program and carried inside it; nothing is read
// from the disk to load it.
//
// Only the plain types below cross between the program and the module.
namespace inet::module {

struct TransferRequest {
    QString url;
    QString userName;
    QString password;
    QString operation; // "GET", "HEAD", "POST" or another verb
    QByteArray data;
    QString headers; // "Name: value" lines separated by CR LF
    QString userAgent;
    // How long any one wait for the network may last (see Inet::RequestTimeout); 0: no limit.
    int timeoutSeconds = 0;
    // The longest body openUrlBytes accepts; a longer one is refused.
    qint64 answerLimit = 0;
};

// One request at a time, with the semantics of inet::Inet (see Inet.h).
class Transfer {
public:
    virtual ~Transfer() = default;
    // Called with each state the request goes through.
    std::function<void(int state)> onState;

    virtual void start(const TransferRequest &request) = 0;
    virtual bool stillExecuting() const = 0;
    virtual QString headerText() const = 0;
    virtual QString header(const QString &name) const = 0;
    virtual QByteArray getChunk(int size) = 0;
    virtual void cancel() = 0;
    virtual QByteArray openUrlBytes(const TransferRequest &request) = 0;
    virtual int responseCode() const = 0;
    virtual QString responseInfo() const = 0;
};

// A TCP client connection attempt.
class Socket {
public:
    virtual ~Socket() = default;
    // Connects to the first address (dotted IPv4) and calls connected with the
    // peer's address once it is reached; never called when it is not.
    virtual void connectTo(const QString &address, quint16 port,
                           std::function<void(const QString &peer)> connected) = 0;
    virtual void abort() = 0;
};

struct Api {
    int version = 0;
    Transfer *(*newTransfer)() = nullptr;
    Socket *(*newSocket)() = nullptr;
    // Looks a name up and calls done, in context's thread and only while
    // context lives, with its addresses as text (none when it is unknown).
    void (*lookUp)(const QString &name, QObject *context, std::function<void(const QStringList &)> done) = nullptr;
};

constexpr int ApiVersion = 2;

// The module's entry points, loading it on first use; nullptr when it cannot
// be loaded, with the reason in why.
const Api *api(QString *why = nullptr);

} // namespace inet::module
