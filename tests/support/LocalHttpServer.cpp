/*
 * Runs a loopback HTTP server whose answers are produced while the connection drains. Incoming
 * bytes are buffered per socket until the blank line that ends the request head. serve() then
 * parses the request, picks a handler by path and turns the Response into an ordered list of
 * Parts. An Answer, parented to the socket, writes those parts as bytesWritten fires, capping the
 * total at answerLimit. Answer updates the server's requests-independent state (limitReached_,
 * bytesSent_, held_) through friendship.
 */
#include "tests/support/LocalHttpServer.h"

#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <utility>

namespace {

// How much an answer keeps waiting in the connection, and the most it adds at a time.
constexpr qint64 kHighWater = 256 * 1024;
// pump() keeps adding pieces of at most kPiece while fewer than kHighWater bytes wait, so about
// 256 + 64 KiB at most sit in the socket buffer at once.
constexpr qint64 kPiece = 64 * 1024;

// The handler that was installed before the first server; messages are passed on to it so other
// output still goes where it did.
QtMessageHandler previousHandler = nullptr;

// Qt's line for a reply that was failed a second time.
void failOnReplyFailedTwice(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The failure is added but the message is still forwarded, so it also appears in the usual
    // output.
    if (message.contains(QLatin1String("QNetworkReplyImplPrivate::error: Internal problem")))
        ADD_FAILURE() << "Qt: " << message.toStdString();
    if (previousHandler)
        previousHandler(type, context, message);
    else
        qt_message_output(type, context, message);
}

} // namespace

// One answer on its way out, sent as the connection drains: its parts in
// order, each either bytes or a run of padding, which may trickle.
class Answer final : public QObject {
public:
    // A part is finished once bytes is empty and pad is 0; pump() then drops it. bytes are sent
    // before any padding is considered.
    struct Part {
        QByteArray bytes;
        qint64 pad = 0; // -1: without end
        bool trickle = false;
    };

    // Parented to the socket, so the socket's deleteLater on disconnect also deletes the Answer;
    // limit is the number of bytes this answer may still send.
    Answer(LocalHttpServer *server, QTcpSocket *socket, QList<Part> parts, char padChar, int trickleMs, qint64 limit,
           int holdMs = 0)
        : QObject(socket), server_(server), socket_(socket), parts_(std::move(parts)), padChar_(padChar), left_(limit),
          holdMs_(holdMs)
    {
        timer_.setInterval(trickleMs);
        connect(&timer_, &QTimer::timeout, this, &Answer::tick);
        // Each time written bytes leave the socket, pump() runs again, so output is produced only
        // as fast as the client reads it.
        connect(socket, &QTcpSocket::bytesWritten, this, &Answer::pump);
    }

    void pump()
    {
        // A trickle part hands control to the timer and returns; later bytesWritten calls find the
        // timer active and do nothing.
        while (!done_ && socket_->state() == QAbstractSocket::ConnectedState && socket_->bytesToWrite() < kHighWater) {
            if (parts_.isEmpty()) {
                complete();
                return;
            }
            const Part &part = parts_.first();
            if (part.bytes.isEmpty() && part.pad == 0) {
                parts_.removeFirst();
                continue;
            }
            if (part.trickle) {
                if (!timer_.isActive())
                    timer_.start();
                return;
            }
            // For example, a padding part with pad 100000 goes out as 65536 then 34464 bytes,
            // while pad -1 sends 65536 each time without end.
            send(part.bytes.isEmpty() ? (part.pad < 0 ? kPiece : qMin(part.pad, kPiece)) : kPiece);
        }
    }

    // Closes the connection (after what is still being written).
    void end()
    {
        done_ = true;
        timer_.stop();
        socket_->disconnectFromHost();
    }

private:
    void tick()
    {
        // Stops the timer once the answer has ended, the connection is gone or nothing is left.
        if (done_ || socket_->state() != QAbstractSocket::ConnectedState || parts_.isEmpty()) {
            timer_.stop();
            return;
        }
        send(1);
        // When the trickling part is used up, pump() resumes with the parts after it, such as the
        // rest of the headers after X-Padding.
        if (!done_ && parts_.first().bytes.isEmpty() && parts_.first().pad == 0) {
            timer_.stop();
            pump();
        }
    }

    void send(qint64 size)
    {
        // The limit is only marked when more must be sent after left_ reached 0. An answer of
        // exactly answerLimit bytes empties its parts and completes instead.
        if (left_ <= 0) {
            server_->limitReached_ = true;
            end();
            return;
        }
        Part &part = parts_.first();
        QByteArray piece;
        if (part.bytes.isEmpty()) {
            // pad of -1 is never decremented, so unending padding stops only at the limit or when
            // the connection ends.
            piece = QByteArray(qMin(size, left_), padChar_);
            if (part.pad > 0)
                part.pad -= piece.size();
        } else {
            piece = part.bytes.left(qMin(size, left_));
            part.bytes.remove(0, piece.size());
        }
        socket_->write(piece);
        left_ -= piece.size();
        server_->bytesSent_ += piece.size();
    }

    // The whole answer is out: the connection closes, at once or after its hold.
    void complete()
    {
        // With a hold, done_ stops pump() and tick(). held_ lets endHeldAnswers() close the
        // connection early, and holds a QPointer because the socket may delete the Answer first.
        if (holdMs_ <= 0) {
            end();
            return;
        }
        done_ = true;
        server_->held_.append(this);
        QTimer::singleShot(holdMs_, this, &Answer::end);
    }

    LocalHttpServer *server_;
    QTcpSocket *socket_;
    QList<Part> parts_;
    char padChar_;
    qint64 left_;
    int holdMs_;
    QTimer timer_;
    bool done_ = false;
};

LocalHttpServer::LocalHttpServer()
{
    // The static initialiser runs once per process, so only the first server installs the handler.
    static const bool watching = [] {
        previousHandler = qInstallMessageHandler(failOnReplyFailedTwice);
        return true;
    }();
    Q_UNUSED(watching);
    // Port 0 lets the system pick a free port, read back through port().
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = server_.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        }
    });
}

QString LocalHttpServer::url(const QString &pathAndQuery) const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(port()) + pathAndQuery;
}

void LocalHttpServer::serve(QTcpSocket *socket)
{
    // Bytes that do not yet complete the head are kept in a dynamic property on the socket. Any
    // request body is never read.
    QByteArray buffered = socket->property("buffered").toByteArray() + socket->readAll();
    const qsizetype end = buffered.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("buffered", buffered);
        return;
    }
    socket->setProperty("buffered", QByteArray());
    // Each connection serves one request; later bytes on it are ignored.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);

    Request request;
    const QList<QByteArray> lines = buffered.left(end).split('\n');
    // A missing method or target becomes empty because value() returns a default for out-of-range
    // indexes.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    request.path =
        request.target.left(request.target.indexOf('?') < 0 ? request.target.size() : request.target.indexOf('?'));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // trimmed() drops the '\r' left by splitting on '\n'. Lines with no colon, or with the
        // colon first, are skipped, and a repeated name keeps its last value.
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    requests.append(request);

    const auto handler = handlers_.constFind(request.path);
    Response response;
    // The request is already counted, so with requestLimit 40 the 41st gets 503; it is still
    // recorded in requests.
    if (requests.size() > requestLimit) {
        limitReached_ = true;
        response = status(503, "Service Unavailable", "too many requests");
    } else {
        response =
            handler != handlers_.constEnd() ? (*handler)(request) : status(404, "Not Found", "<html>not found</html>");
    }

    QList<Answer::Part> parts;
    // A raw answer is one untrickled part cut at dropAfter, and only it honours holdMs.
    if (!response.raw.isNull()) {
        parts.append({response.dropAfter >= 0 ? response.raw.left(response.dropAfter) : response.raw, 0, false});
        (new Answer(this, socket, parts, response.padChar, 0, answerLimit, response.holdMs))->pump();
        return;
    }
    const bool trickle = response.trickleMs > 0;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + response.reason + "\r\n";
    // The padding becomes the value of X-Padding; head restarts with "\r\n" to end that header
    // line before the others follow.
    if (response.headerPadding > 0) {
        parts.append({head + "X-Padding: ", 0, false});
        parts.append({{}, response.headerPadding, trickle});
        head = "\r\n";
    }
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // For example, body 10 and padding 90 announce Content-Length: 100; padding -1 or
    // contentLength false leaves it out.
    if (response.contentLength && response.padding >= 0)
        head += "Content-Length: " + QByteArray::number(response.body.size() + response.padding) + "\r\n";
    head += "Connection: close\r\n\r\n";

    QByteArray body = response.body;
    qint64 padding = response.padding;
    // For HEAD the headers, Content-Length included, go out unchanged, but nothing follows them.
    if (request.method == "HEAD") {
        body.clear();
        padding = 0;
    } else if (response.dropAfter >= 0) {
        body.truncate(response.dropAfter);
        const qint64 rest = response.dropAfter - body.size();
        // For example, body 10, padding 90 and dropAfter 25 send the 10 body bytes and 15 padding
        // bytes. dropAfter 5 sends 5 body bytes and no padding; header padding is not cut.
        padding = padding < 0 ? rest : qMin(padding, rest);
    }
    parts.append({head + body, 0, false});
    parts.append({{}, padding, trickle});
    (new Answer(this, socket, parts, response.padChar, response.trickleMs, answerLimit))->pump();
}

LocalHttpServer::Response LocalHttpServer::file(const Request &request, const QByteArray &content)
{
    const QByteArray range = request.header("Range");
    // Only the open-ended form "bytes=N-" is honoured; mid() takes the digits between "bytes=" and
    // '-'. For 1000 bytes and "bytes=100-", the answer is 206 with "bytes 100-999/1000" and 900
    // bytes. A bad or out-of-range start gives 200.
    if (range.startsWith("bytes=") && range.endsWith('-')) {
        bool ok = false;
        const qsizetype from = range.mid(6, range.size() - 7).toLongLong(&ok);
        if (ok && from >= 0 && from < content.size()) {
            Response partial;
            partial.status = 206;
            partial.reason = "Partial Content";
            partial.headers.append(qMakePair(QByteArray("Content-Range"), "bytes " + QByteArray::number(from) + '-' +
                                                                              QByteArray::number(content.size() - 1) +
                                                                              '/' +
                                                                              QByteArray::number(content.size())));
            partial.body = content.mid(from);
            return partial;
        }
    }
    Response whole;
    whole.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/octet-stream")));
    whole.body = content;
    return whole;
}

LocalHttpServer::Response LocalHttpServer::raw(const QByteArray &answer, int holdMs)
{
    Response response;
    response.raw = answer;
    response.holdMs = holdMs;
    return response;
}

LocalHttpServer::Response LocalHttpServer::status(int code, const QByteArray &reason, const QByteArray &body)
{
    Response response;
    response.status = code;
    response.reason = reason;
    response.body = body;
    return response;
}

void LocalHttpServer::endHeldAnswers()
{
    // held_ is emptied before the loop; answers already deleted with their sockets are skipped.
    for (const QPointer<Answer> &answer : std::exchange(held_, {}))
        if (answer)
            answer->end();
}

quint16 LocalHttpServer::closedPort()
{
    // The port is bound to get a free number, then released, so nothing listens on it when it is
    // returned.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

QList<QByteArray> LocalHttpServer::hostileAnswers(const QByteArray &path)
{
    // Each answer is followed by cut, so 3000 body bytes are sent whatever length its headers
    // announce.
    const QByteArray cut(3000, 'x');
    return {
        "",
        "garbage\r\n\r\n",
        "HTTP/1.1 abc\r\nContent-Length: 5\r\n\r\nhello",
        "HTTP/1.1 -5 Negative\r\nContent-Length: 20\r\n\r\n" + cut,
        "HTTP/9.9 200 OK\r\nContent-Length: 9000\r\n\r\n" + cut,
        "HTTP/1.1 200\r\nContent-Length: abc\r\n\r\n" + cut,
        "HTTP/1.1 200 OK\r\nContent-Length: -7\r\n\r\n" + cut,
        "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 9000\r\n\r\n" + cut,
        "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + cut,
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\nZZ\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: 50000\r\nContent-Encoding: gzip\r\n\r\n" + cut,
        "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-10/11\r\nContent-Length: 50000\r\n\r\n" + cut,
        "HTTP/1.1 204 No Content\r\nContent-Length: 3000\r\n\r\n" + cut,
        "HTTP/1.1 100 Continue\r\n\r\n",
        "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\nContent-Length: 9000\r\n\r\n" + cut,
        "HTTP/1.0 404 Not Found\r\nContent-Length: 9000\r\n\r\n" + cut,
        "HTTP/1.0 404 Not Found\r\nContent-Length: 9000\r\nContent-Encoding: gzip\r\n\r\n" + cut,
        "HTTP/1.1 500 Oops\r\nTransfer-Encoding: chunked\r\nContent-Encoding: gzip\r\n\r\n5\r\nhello\r\nZZ\r\n",
        "HTTP/1.1 999 Weird\r\nContent-Length: 9000\r\n\r\n" + cut,
        "HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/\r\nContent-Length: 9000\r\n\r\n" + cut,
        "HTTP/1.1 302 Found\r\nLocation: " + path + "\r\nContent-Length: 9000\r\n\r\n" + cut,
        "HTTP/1.1 301 Moved\r\nContent-Length: 9000\r\n\r\n" + cut,
    };
}
