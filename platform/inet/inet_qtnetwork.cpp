/*
 * Implements the Inet control directly on QNetworkAccessManager. start cancels any current reply,
 * builds the request and sends it. onMetaData captures the final answer's status line and headers
 * once, and onFinished records the end as icError or icResponseCompleted. GetChunk and
 * OpenURLBytes block in waitFor, which runs nested event loops until a condition holds. The state
 * is shared through reply_ (the current reply), headersKnown_ and finished_.
 */
#include "platform/inet/Inet.h"

#include "platform/runtime/App.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace inet {

namespace {

// The body is read by the caller at its own pace; the control keeps at most
// this much of it waiting, so a large file never has to fit in memory.
constexpr qint64 kReadBuffer = 256 * 1024;

int errorCode(QNetworkReply::NetworkError error, bool timedOut)
{
    // A time-out takes precedence over whatever error Qt reported; errors without a case here
    // count as a reset connection.
    if (timedOut)
        return ErrorTimeout;
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return ErrorCannotConnect;
    case QNetworkReply::RemoteHostClosedError:
        return ErrorConnectionAborted;
    case QNetworkReply::HostNotFoundError:
        return ErrorNameNotResolved;
    case QNetworkReply::TimeoutError:
        return ErrorTimeout;
    case QNetworkReply::OperationCanceledError:
        return ErrorOperationCancelled;
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::InsecureRedirectError:
        return ErrorSecureChannel;
    default:
        return ErrorConnectionReset;
    }
}

// Failures of the connection itself, as opposed to an HTTP answer that reports an error.
bool isConnectionError(QNetworkReply::NetworkError error)
{
    // Qt numbers its connection and proxy errors below ContentAccessDenied. HTTP-level errors such
    // as 404 are therefore not connection errors, and their answer is kept.
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

} // namespace

Inet::Inet(QObject *parent) : QObject(parent), manager_(new QNetworkAccessManager(this)) {}

Inet::~Inet() { Cancel(); }

void Inet::Execute(const QString &url, const QString &Operation, const QByteArray &InputData,
                   const QString &RequestHeaders)
{
    start(url, Operation, InputData, RequestHeaders);
}

void Inet::start(const QString &url, const QString &operation, const QByteArray &data, const QString &headers)
{
    // Dropping the running reply first also disconnects it, so it can no longer change this
    // request's state.
    Cancel();
    if (!url.isEmpty())
        URL = url;
    responseCode_ = 0;
    responseInfo_.clear();
    headerText_.clear();
    headersKnown_ = false;
    finished_ = false;

    QUrl target(URL);
    // Credentials go into the URL only when a user name is set.
    if (!UserName.isEmpty()) {
        target.setUserName(UserName);
        target.setPassword(Password);
    }
    QNetworkRequest request(target);
    // HTTP/1.1 only, no cache, and no redirect from HTTPS to plain HTTP.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Identity encoding keeps Content-Length and byte ranges equal to the bytes GetChunk returns.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QString(vb::App::ProductName() + '/' + QString::number(vb::App::Major()) + '.' +
                              QString::number(vb::App::Minor()) + '.' + QString::number(vb::App::Revision())));
    // The transfer timeout is in milliseconds; RequestTimeout 0 sets none.
    if (RequestTimeout > 0)
        request.setTransferTimeout(RequestTimeout * 1000);
    // "X-A: 1\r\nX-B:2" sets X-A to "1" and X-B to "2"; a line without a colon, or starting with
    // one, is skipped.
    for (const QString &line : headers.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.setRawHeader(line.left(colon).trimmed().toLatin1(), line.mid(colon + 1).trimmed().toLatin1());
    }

    const QByteArray verb = operation.trimmed().toUpper().toLatin1();
    QNetworkReply *reply = nullptr;
    // An empty verb means GET; any verb other than GET, HEAD and POST is sent as a custom request
    // carrying data.
    if (verb == "GET" || verb.isEmpty())
        reply = manager_->get(request);
    else if (verb == "HEAD")
        reply = manager_->head(request);
    else if (verb == "POST")
        reply = manager_->post(request, data);
    else
        reply = manager_->sendCustomRequest(request, verb, data);
    // Qt stops reading from the network once this much is unread, so the caller's reading paces
    // the download.
    reply->setReadBufferSize(kReadBuffer);
    reply_ = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, &Inet::onMetaData);
    connect(reply, &QNetworkReply::finished, this, &Inet::onFinished);
    setState(icConnecting);
}

void Inet::onMetaData()
{
    QNetworkReply *reply = qobject_cast<QNetworkReply *>(sender());
    // Stale replies, repeat headers and answers without an HTTP status are ignored.
    if (!reply || reply != reply_ || headersKnown_)
        return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    const int code = status.toInt();
    // A redirect that is being followed is not the answer yet.
    if (code >= 300 && code < 400 && reply->hasRawHeader("Location"))
        return;
    // Rebuilt as text, e.g. "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n"; the version is always
    // written as 1.1.
    QString text = QStringLiteral("HTTP/1.1 ") + QString::number(code) + ' ' +
                   QString::fromLatin1(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray()) +
                   QStringLiteral("\r\n");
    for (const auto &[name, value] : reply->rawHeaderPairs())
        text += QString::fromLatin1(name) + QStringLiteral(": ") + QString::fromLatin1(value) + QStringLiteral("\r\n");
    headerText_ = text + QStringLiteral("\r\n");
    headersKnown_ = true;
    setState(icResponseReceived);
}

void Inet::onFinished()
{
    QNetworkReply *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply || reply != reply_)
        return;
    // Captures the headers if no metaDataChanged did, so headersKnown_ is final before the outcome
    // is chosen.
    onMetaData();
    finished_ = true;
    const QNetworkReply::NetworkError error = reply->error();
    if (!headersKnown_ || isConnectionError(error)) {
        // A transfer timeout ends the reply as if cancelled; only Cancel() cancels on purpose.
        const bool timedOut = error == QNetworkReply::OperationCanceledError;
        responseCode_ = errorCode(error, timedOut);
        responseInfo_ = reply->errorString();
        setState(icError);
    } else {
        setState(icResponseCompleted);
    }
}

// False once the headers are known, so the body can then be read while it is still arriving.
bool Inet::StillExecuting() const { return reply_ && !headersKnown_ && !finished_; }

QString Inet::GetHeader(const QString &HeaderName) const
{
    if (HeaderName.isEmpty())
        return headerText_;
    if (!reply_)
        return {};
    // After Cancel or OpenURLBytes there is no reply, so a named header is empty while the full
    // header text remains.
    return QString::fromLatin1(reply_->rawHeader(HeaderName.toLatin1()));
}

void Inet::waitFor(const std::function<bool()> &done)
{
    QPointer<Inet> self(this);
    // Each pass runs a fresh event loop that quits on new data, the end of the reply, or the
    // destruction of the reply or this control. The condition is then checked again; the QPointer
    // stops the loop if the control died meanwhile.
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

QByteArray Inet::GetChunk(int Size)
{
    if (Size <= 0 || !reply_)
        return {};
    // Capped because the reply never holds more than kReadBuffer unread: a request for 1 MiB waits
    // for 256 KiB, then reads what is there, up to Size.
    const qint64 wanted = qMin<qint64>(Size, kReadBuffer);
    QPointer<Inet> self(this);
    waitFor([this, wanted] { return !reply_ || reply_->isFinished() || reply_->bytesAvailable() >= wanted; });
    if (!self || !reply_)
        return {};
    return reply_->read(Size);
}

void Inet::Cancel()
{
    if (!reply_)
        return;
    QNetworkReply *reply = reply_;
    // Cleared and disconnected before the abort, so the finished signal of the abort never reaches
    // onFinished.
    reply_ = nullptr;
    reply->disconnect(this);
    if (!reply->isFinished())
        reply->abort();
    // Deleted later, as this may run inside one of the reply's own signals.
    reply->deleteLater();
    finished_ = true;
}

QByteArray Inet::OpenURLBytes(const QString &url)
{
    start(url, QStringLiteral("GET"), {}, {});
    // The whole answer is wanted at once, so the transfer may not pause for a reader.
    reply_->setReadBufferSize(0);
    QPointer<Inet> self(this);
    waitFor([this] { return !reply_ || finished_; });
    if (!self || !reply_)
        return {};
    QNetworkReply *reply = reply_;
    QByteArray body;
    if (headersKnown_ && !isConnectionError(reply->error())) {
        const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A non-2xx answer returns no body and reports icError with the HTTP status and reason
        // phrase.
        if (code >= 200 && code < 300) {
            body = reply->readAll();
        } else {
            responseCode_ = code;
            responseInfo_ = QString::fromLatin1(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
            setState(icError);
        }
    }
    // The reply is released, so a later named GetHeader is empty while the full header text stays.
    reply_ = nullptr;
    reply->deleteLater();
    return body;
}

QString Inet::OpenURL(const QString &url) { return QString::fromUtf8(OpenURLBytes(url)); }

void Inet::setState(int state) { Q_EMIT StateChanged(state); }

} // namespace inet
