// The network module: the program's HTTP/HTTPS transfers, TCP connection
// tests and name lookups on Qt Network. Loaded by inet::module::api().
#include "platform/inet/Inet.h"
#include "platform/inet/NetModule.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QUrl>

namespace {

using inet::module::TransferRequest;

// The body is read by the caller at its own pace; the transfer keeps at most
// this much of it waiting, so a large file never has to fit in memory.
constexpr qint64 kReadBuffer = 256 * 1024;

int errorCode(QNetworkReply::NetworkError error, bool timedOut)
{
    if (timedOut)
        return inet::ErrorTimeout;
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return inet::ErrorCannotConnect;
    case QNetworkReply::RemoteHostClosedError:
        return inet::ErrorConnectionAborted;
    case QNetworkReply::HostNotFoundError:
        return inet::ErrorNameNotResolved;
    case QNetworkReply::TimeoutError:
        return inet::ErrorTimeout;
    case QNetworkReply::OperationCanceledError:
        return inet::ErrorOperationCancelled;
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::InsecureRedirectError:
        return inet::ErrorSecureChannel;
    default:
        return inet::ErrorConnectionReset;
    }
}

// Failures of the connection itself, as opposed to an HTTP answer that reports an error.
bool isConnectionError(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

// One access manager for the whole program, as Qt advises: it keeps its
// transfer thread and connections from one request to the next. It lives
// until the program ends, so that thread is never torn down while the
// program still runs.
QNetworkAccessManager *sharedManager()
{
    static QNetworkAccessManager *const manager = new QNetworkAccessManager;
    return manager;
}

class NetTransfer final : public QObject, public inet::module::Transfer {
    Q_OBJECT
public:
    NetTransfer() : manager_(sharedManager()) {}
    ~NetTransfer() override { cancel(); }

    void start(const TransferRequest &r) override;
    bool stillExecuting() const override { return reply_ && !headersKnown_ && !finished_; }
    QString headerText() const override { return headerText_; }
    QString header(const QString &name) const override
    {
        return reply_ ? QString::fromLatin1(reply_->rawHeader(name.toLatin1())) : QString();
    }
    QByteArray getChunk(int size) override;
    void cancel() override;
    QByteArray openUrlBytes(const TransferRequest &r) override;
    int responseCode() const override { return responseCode_; }
    QString responseInfo() const override { return responseInfo_; }

private:
    void setState(int state)
    {
        if (onState)
            onState(state);
    }
    void onMetaData();
    void onFinished();
    void waitFor(const std::function<bool()> &done);

    QNetworkAccessManager *manager_ = nullptr;
    QPointer<QNetworkReply> reply_;
    bool headersKnown_ = false;
    bool finished_ = true;
    int responseCode_ = 0;
    QString responseInfo_;
    QString headerText_;
};

void NetTransfer::start(const TransferRequest &r)
{
    cancel();
    responseCode_ = 0;
    responseInfo_.clear();
    headerText_.clear();
    headersKnown_ = false;
    finished_ = false;

    QUrl target(r.url);
    if (!r.userName.isEmpty()) {
        target.setUserName(r.userName);
        target.setPassword(r.password);
    }
    QNetworkRequest request(target);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setRawHeader("Accept-Encoding", "identity");
    request.setHeader(QNetworkRequest::UserAgentHeader, r.userAgent);
    if (r.timeoutSeconds > 0)
        request.setTransferTimeout(r.timeoutSeconds * 1000);
    for (const QString &line : r.headers.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.setRawHeader(line.left(colon).trimmed().toLatin1(), line.mid(colon + 1).trimmed().toLatin1());
    }

    const QByteArray verb = r.operation.trimmed().toUpper().toLatin1();
    QNetworkReply *reply = nullptr;
    if (verb == "GET" || verb.isEmpty())
        reply = manager_->get(request);
    else if (verb == "HEAD")
        reply = manager_->head(request);
    else if (verb == "POST")
        reply = manager_->post(request, r.data);
    else
        reply = manager_->sendCustomRequest(request, verb, r.data);
    reply->setReadBufferSize(kReadBuffer);
    reply_ = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, &NetTransfer::onMetaData);
    connect(reply, &QNetworkReply::finished, this, &NetTransfer::onFinished);
    setState(inet::icConnecting);
}

void NetTransfer::onMetaData()
{
    QNetworkReply *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply || reply != reply_ || headersKnown_)
        return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    const int code = status.toInt();
    // A redirect that is being followed is not the answer yet.
    if (code >= 300 && code < 400 && reply->hasRawHeader("Location"))
        return;
    QString text = QStringLiteral("HTTP/1.1 ") + QString::number(code) + ' ' +
                   QString::fromLatin1(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray()) +
                   QStringLiteral("\r\n");
    for (const auto &[name, value] : reply->rawHeaderPairs())
        text += QString::fromLatin1(name) + QStringLiteral(": ") + QString::fromLatin1(value) + QStringLiteral("\r\n");
    headerText_ = text + QStringLiteral("\r\n");
    headersKnown_ = true;
    setState(inet::icResponseReceived);
}

void NetTransfer::onFinished()
{
    QNetworkReply *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply || reply != reply_)
        return;
    onMetaData();
    finished_ = true;
    const QNetworkReply::NetworkError error = reply->error();
    if (!headersKnown_ || isConnectionError(error)) {
        // A transfer timeout ends the reply as if cancelled; only cancel() cancels on purpose.
        const bool timedOut = error == QNetworkReply::OperationCanceledError;
        responseCode_ = errorCode(error, timedOut);
        responseInfo_ = reply->errorString();
        setState(inet::icError);
    } else {
        setState(inet::icResponseCompleted);
    }
}

void NetTransfer::waitFor(const std::function<bool()> &done)
{
    QPointer<NetTransfer> self(this);
    while (self && !done()) {
        QNetworkReply *reply = reply_;
        if (!reply)
            break;
        QEventLoop loop;
        connect(reply, &QNetworkReply::readyRead, &loop, &QEventLoop::quit);
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        connect(reply, &QObject::destroyed, &loop, &QEventLoop::quit);
        connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

QByteArray NetTransfer::getChunk(int size)
{
    if (size <= 0 || !reply_)
        return {};
    const qint64 wanted = qMin<qint64>(size, kReadBuffer);
    QPointer<NetTransfer> self(this);
    waitFor([this, wanted] { return !reply_ || reply_->isFinished() || reply_->bytesAvailable() >= wanted; });
    if (!self || !reply_)
        return {};
    return reply_->read(size);
}

void NetTransfer::cancel()
{
    if (!reply_)
        return;
    QNetworkReply *reply = reply_;
    reply_ = nullptr;
    reply->disconnect(this);
    if (!reply->isFinished())
        reply->abort();
    reply->deleteLater();
    finished_ = true;
}

QByteArray NetTransfer::openUrlBytes(const TransferRequest &r)
{
    start(r);
    // The whole answer is wanted at once, so the transfer may not pause for a reader.
    reply_->setReadBufferSize(0);
    QPointer<NetTransfer> self(this);
    waitFor([this] { return !reply_ || finished_; });
    if (!self || !reply_)
        return {};
    QNetworkReply *reply = reply_;
    QByteArray body;
    if (headersKnown_ && !isConnectionError(reply->error())) {
        const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (code >= 200 && code < 300) {
            body = reply->readAll();
        } else {
            responseCode_ = code;
            responseInfo_ = QString::fromLatin1(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
            setState(inet::icError);
        }
    }
    reply_ = nullptr;
    reply->deleteLater();
    return body;
}

class NetSocket final : public QObject, public inet::module::Socket {
    Q_OBJECT
public:
    NetSocket() : socket_(new QTcpSocket(this))
    {
        connect(socket_, &QTcpSocket::connected, this, [this] {
            if (connected_)
                connected_(socket_->peerAddress().toString());
        });
    }
    void connectTo(const QString &address, quint16 port, std::function<void(const QString &)> connected) override
    {
        socket_->abort();
        connected_ = std::move(connected);
        socket_->connectToHost(QHostAddress(address), port);
    }
    void abort() override
    {
        connected_ = nullptr;
        socket_->abort();
    }

private:
    QTcpSocket *socket_ = nullptr;
    std::function<void(const QString &)> connected_;
};

void lookUp(const QString &name, QObject *context, std::function<void(const QStringList &)> done)
{
    QHostInfo::lookupHost(name, context, [done = std::move(done)](const QHostInfo &info) {
        QStringList addresses;
        for (const QHostAddress &address : info.addresses())
            addresses.append(address.toString());
        done(addresses);
    });
}

const inet::module::Api kApi{
    inet::module::ApiVersion,
    [] () -> inet::module::Transfer * { return new NetTransfer; },
    [] () -> inet::module::Socket * { return new NetSocket; },
    lookUp,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const inet::module::Api *vantrel_net_api() { return &kApi; }

#include "NetModule.moc"
