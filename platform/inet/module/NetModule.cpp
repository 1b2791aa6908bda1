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
#include <utility>

namespace {

using inet::module::TransferRequest;

// The body is read by the caller at its own pace; the transfer keeps at most
// this much of it waiting, so a large file never has to fit in memory.
constexpr qint64 kReadBuffer = 256 * 1024;

int errorCode(QNetworkReply::NetworkError error)
{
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
    QString header(const QString &name) const override;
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
    // Ends the request under way because a wait for it ran out (or the
    // program's end stopped it).
    void expire();
    // Lets go of the reply without reporting anything more about it.
    void discard();
    // Runs the event loop until done() or the deadline; false when the
    // deadline came first or the program is ending.
    bool waitFor(const std::function<bool()> &done, const QDeadlineTimer &deadline);
    // The deadline of a wait that starts now.
    QDeadlineTimer waitDeadline() const
    {
        return timeoutMs_ > 0 ? QDeadlineTimer(timeoutMs_) : QDeadlineTimer(QDeadlineTimer::Forever);
    }
    int statusCode() const { return reply_ ? reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0; }

    QNetworkAccessManager *manager_ = nullptr;
    QPointer<QNetworkReply> reply_;
    // Set while one of the reply's own signals runs a handler of ours.
    int inReplySignal_ = 0;
    // Runs from the start of a request until its headers are in. Qt's own
    // transfer timeout is not used: it starts again with every byte, so a
    // server sending a byte now and then would hold the request for ever.
    QTimer headerTimer_;
    int timeoutMs_ = 0;
    // A wait found the program's event loop told to end.
    bool ending_ = false;
    bool headersKnown_ = false;
    bool finished_ = true;
    int responseCode_ = 0;
    QString responseInfo_;
    QString headerText_;
    QList<std::pair<QByteArray, QByteArray>> headers_;
};

// Counts the handlers of ours that one of the reply's signals is running.
class ReplySignal final {
public:
    explicit ReplySignal(int &depth) : depth_(depth) { ++depth_; }
    ~ReplySignal() { --depth_; }
    ReplySignal(const ReplySignal &) = delete;
    ReplySignal &operator=(const ReplySignal &) = delete;

private:
    int &depth_;
};

QString NetTransfer::header(const QString &name) const
{
    const QByteArray wanted = name.toLatin1();
    for (const auto &[headerName, value] : headers_)
        if (headerName.compare(wanted, Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(value);
    return {};
}

void NetTransfer::start(const TransferRequest &r)
{
    cancel();
    responseCode_ = 0;
    responseInfo_.clear();
    headerText_.clear();
    headers_.clear();
    headersKnown_ = false;
    finished_ = false;
    ending_ = false;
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
    const ReplySignal inSignal(inReplySignal_);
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
    headers_ = reply->rawHeaderPairs();
    for (const auto &[name, value] : std::as_const(headers_))
        text += QString::fromLatin1(name) + QStringLiteral(": ") + QString::fromLatin1(value) + QStringLiteral("\r\n");
    headerText_ = text + QStringLiteral("\r\n");
    headersKnown_ = true;
    headerTimer_.stop();
    setState(inet::icResponseReceived);
}

void NetTransfer::onFinished()
{
    const ReplySignal inSignal(inReplySignal_);
    QNetworkReply *reply = qobject_cast<QNetworkReply *>(sender());
    if (reply && reply == reply_)
        finish(reply);
}

void NetTransfer::finish(QNetworkReply *reply)
{
    if (finished_)
        return;
    onMetaData();
    finished_ = true;
    headerTimer_.stop();
    const QNetworkReply::NetworkError error = reply->error();
    if (!headersKnown_ || isConnectionError(error)) {
        responseCode_ = errorCode(error);
        responseInfo_ = reply->errorString();
        setState(inet::icError);
    } else {
        setState(inet::icResponseCompleted);
    }
}

void NetTransfer::expire()
{
    if (!reply_ || finished_)
        return;
    // Let go first: a handler of the state may start the next request.
    discard();
    responseCode_ = ending_ ? inet::ErrorOperationCancelled : inet::ErrorTimeout;
    responseInfo_ = ending_ ? QStringLiteral("The program is ending") : QStringLiteral("The request timed out");
    setState(inet::icError);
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
        bool woken = false;
        const auto wake = [&loop, &woken] {
            woken = true;
            loop.quit();
        };
        connect(reply, &QNetworkReply::readyRead, &loop, wake);
        connect(reply, &QNetworkReply::finished, &loop, wake);
        connect(reply, &QObject::destroyed, &loop, wake);
        connect(this, &QObject::destroyed, &loop, wake);
        QTimer timer;
        if (!deadline.isForever()) {
            timer.setSingleShot(true);
            connect(&timer, &QTimer::timeout, &loop, wake);
            timer.start(std::chrono::milliseconds(qMax<qint64>(0, deadline.remainingTime())));
        }
        loop.exec();
        // Ended by none of the above: the program's event loop was told to
        // end, and from then on every event loop ends at once, so a wait that
        // went on would only keep the processor busy.
        if (!woken) {
            ending_ = true;
            return false;
        }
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
    // The reply is ended by deleting it, never by abort(): abort() fails it
    // as cancelled while the failure the server caused may already be on its
    // way from Qt's network thread, and Qt (6.4) reports that second failure
    // of one reply with a warning ("Internal problem, this method must only
    // be called once"). Deleting it drops whatever was still on its way and
    // tells the network thread to stop. A reply whose own signal is running
    // can only be deleted later.
    if (inReplySignal_ > 0)
        reply->deleteLater();
    else
        delete reply;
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
        expire();
        return {};
    }
    if (tooLong) {
        discard();
        responseCode_ = inet::ErrorInvalidServerResponse;
        responseInfo_ =
            QStringLiteral("The answer is longer than ") + QString::number(limit) + QStringLiteral(" bytes");
        setState(inet::icError);
        return {};
    }
    if (headersKnown_ && !isConnectionError(reply_->error())) {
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
