// The network module: the program's HTTP/HTTPS transfers, TCP connection
// tests and name lookups on Qt Network. Loaded by inet::module::api().
#include "platform/inet/NetModule.h"
#include "platform/inet/Inet.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <climits>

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
    NetTransfer() : manager_(sharedManager())
    {
        headerTimer_.setSingleShot(true);
        connect(&headerTimer_, &QTimer::timeout, this, [this] {
            if (!headersKnown_)
                expire();
        });
    }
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
    void finish(QNetworkReply *reply);
    // Ends the request under way because a wait for it ran out.
    void expire();
    // Lets go of the reply without reporting anything more about it.
    void discard();
    // Runs the event loop until done() or the deadline; false when the deadline came first.
    bool waitFor(const std::function<bool()> &done, const QDeadlineTimer &deadline);
    // The deadline of a wait that starts now.
    QDeadlineTimer waitDeadline() const
    {
        return timeoutMs_ > 0 ? QDeadlineTimer(timeoutMs_) : QDeadlineTimer(QDeadlineTimer::Forever);
    }
    int statusCode() const { return reply_ ? reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0; }

    QNetworkAccessManager *manager_ = nullptr;
    QPointer<QNetworkReply> reply_;
    // Runs from the start of a request until its headers are in. Qt's own
    // transfer timeout is not used: it starts again with every byte, so a
    // server sending a byte now and then would hold the request for ever.
    QTimer headerTimer_;
    int timeoutMs_ = 0;
    bool timedOut_ = false;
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
    timedOut_ = false;
    timeoutMs_ = r.timeoutSeconds > 0 ? int(qMin<qint64>(qint64(r.timeoutSeconds) * 1000, INT_MAX)) : 0;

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
    // Redirects, a request sent again on a new connection and headers that
    // arrive a byte at a time all fall within this one wait.
    if (timeoutMs_ > 0)
        headerTimer_.start(timeoutMs_);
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
    headerTimer_.stop();
    setState(inet::icResponseReceived);
}

void NetTransfer::onFinished()
{
    QNetworkReply *reply = qobject_cast<QNetworkReply *>(sender());
    if (reply && reply == reply_)
        finish(reply);
}

void NetTransfer::finish(QNetworkReply *reply)
{
    if (finished_)
        return;
    // A reply that ran out of time before its headers were in has none,
    // whatever a redirect it was following left in its attributes.
    if (!timedOut_)
        onMetaData();
    finished_ = true;
    headerTimer_.stop();
    const QNetworkReply::NetworkError error = reply->error();
    if (!headersKnown_ || isConnectionError(error)) {
        // Only cancel() cancels on purpose, and it reports nothing; a reply
        // that ends as cancelled otherwise was ended by a wait that ran out.
        const bool timedOut = timedOut_ || error == QNetworkReply::OperationCanceledError;
        responseCode_ = errorCode(error, timedOut);
        responseInfo_ = timedOut_ ? QStringLiteral("The request timed out") : reply->errorString();
        setState(inet::icError);
    } else {
        setState(inet::icResponseCompleted);
    }
}

void NetTransfer::expire()
{
    QNetworkReply *reply = reply_;
    if (!reply || finished_)
        return;
    timedOut_ = true;
    reply->abort();
    // abort() normally finishes the reply at once; should it not, the time-out is reported now.
    if (reply_ == reply && !finished_)
        finish(reply);
}

bool NetTransfer::waitFor(const std::function<bool()> &done, const QDeadlineTimer &deadline)
{
    QPointer<NetTransfer> self(this);
    for (;;) {
        if (!self)
            return false;
        if (done())
            return true;
        QNetworkReply *reply = reply_;
        if (!reply || deadline.hasExpired())
            return false;
        QEventLoop loop;
        connect(reply, &QNetworkReply::readyRead, &loop, &QEventLoop::quit);
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        connect(reply, &QObject::destroyed, &loop, &QEventLoop::quit);
        connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
        QTimer timer;
        if (!deadline.isForever()) {
            timer.setSingleShot(true);
            connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
            timer.start(std::chrono::milliseconds(qMax<qint64>(0, deadline.remainingTime())));
        }
        loop.exec();
    }
}

QByteArray NetTransfer::getChunk(int size)
{
    if (size <= 0 || !reply_)
        return {};
    const qint64 wanted = qMin<qint64>(size, kReadBuffer);
    QPointer<NetTransfer> self(this);
    const bool ready =
        waitFor([this, wanted] { return !reply_ || reply_->isFinished() || reply_->bytesAvailable() >= wanted; },
                waitDeadline());
    if (!self || !reply_ || !reply_->isOpen())
        return {};
    const QByteArray chunk = reply_->read(size);
    // What arrived in time is the caller's; the rest of the body is not waited for.
    if (!ready)
        expire();
    return chunk;
}

void NetTransfer::discard()
{
    headerTimer_.stop();
    finished_ = true;
    if (!reply_)
        return;
    QNetworkReply *reply = reply_;
    reply_ = nullptr;
    reply->disconnect(this);
    if (!reply->isFinished())
        reply->abort();
    reply->deleteLater();
}

void NetTransfer::cancel() { discard(); }

QByteArray NetTransfer::openUrlBytes(const TransferRequest &r)
{
    start(r);
    const qint64 limit = qMax<qint64>(0, r.answerLimit);
    QByteArray body;
    bool tooLong = false;
    QPointer<NetTransfer> self(this);
    // The body is taken as it arrives, so no more than the limit (and the
    // read buffer) is ever held; an error page is not read at all.
    const bool done = waitFor(
        [&] {
            if (!reply_)
                return true;
            if (headersKnown_) {
                const int code = statusCode();
                if (code < 200 || code >= 300)
                    return true;
                const QVariant announced = reply_->header(QNetworkRequest::ContentLengthHeader);
                tooLong = (announced.isValid() && announced.toLongLong() > limit);
                if (!tooLong) {
                    body += reply_->read(limit + 1 - body.size());
                    tooLong = body.size() > limit;
                }
                if (tooLong)
                    return true;
            }
            return finished_;
        },
        waitDeadline());
    if (!self || !reply_)
        return {};
    if (!done) {
        expire(); // reported as ErrorTimeout
        body.clear();
    } else if (tooLong) {
        discard();
        responseCode_ = inet::ErrorInvalidServerResponse;
        responseInfo_ =
            QStringLiteral("The answer is longer than ") + QString::number(limit) + QStringLiteral(" bytes");
        setState(inet::icError);
        return {};
    } else if (headersKnown_ && !isConnectionError(reply_->error())) {
        const int code = statusCode();
        if (code < 200 || code >= 300) {
            responseCode_ = code;
            responseInfo_ =
                QString::fromLatin1(reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
            discard();
            setState(inet::icError);
            return {};
        }
    } else {
        body.clear(); // the failure was reported when the reply finished
    }
    discard();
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
    []() -> inet::module::Transfer * { return new NetTransfer; },
    []() -> inet::module::Socket * { return new NetSocket; },
    lookUp,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const inet::module::Api *vantrel_net_api() { return &kApi; }

#include "NetModule.moc"
