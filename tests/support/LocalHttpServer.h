#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>

#include <functional>

// A small HTTP/1.1 server on 127.0.0.1 (a free port) for tests of the transfer
// control and its users. It answers in the thread that runs the event loop,
// so it serves while the code under test yields to the message loop. Every
// answer closes its connection.
//
// It can be hostile: answers padded far beyond what any client should take
// (made as the connection drains, never held in memory), answers that
// arrive a byte at a time, and malformed answers sent as they stand. It is
// bounded too, so that a client that goes wrong makes its test fail rather
// than hang: each answer stops at answerLimit bytes, and after requestLimit
// requests every request gets 503.
//
// From the first server on, Qt's warning that a reply was failed twice
// ("QNetworkReplyImplPrivate::error: Internal problem, ...") fails the
// running test: a client must end every request once.
class Answer;

class LocalHttpServer final : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray target;                     // path and query as sent
        QByteArray path;                       // without the query
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    };

    struct Response {
        int status = 200;
        QByteArray reason = "OK";
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // Content-Length announces the whole body; false leaves it out.
        bool contentLength = true;
        // Closes the connection after this many bytes of the body and padding (-1: all of them).
        qsizetype dropAfter = -1;
        // Bytes of padChar sent after the body, counted in Content-Length; -1
        // sends them without end (up to answerLimit) and leaves Content-Length out.
        qint64 padding = 0;
        // Bytes of padChar in a header "X-Padding" sent before the other headers.
        qint64 headerPadding = 0;
        char padChar = ' ';
        // Both paddings go out one byte every trickleMs milliseconds (0: as fast as the client takes them).
        int trickleMs = 0;
        // When set, these bytes are the whole answer as they stand (status line
        // and headers included, however malformed), in place of what the fields
        // above make; dropAfter then counts from the answer's first byte.
        QByteArray raw;
        // With raw: the connection stays open this many milliseconds after the
        // answer before it closes, unless endHeldAnswers() closes it first.
        int holdMs = 0;
    };

    using Handler = std::function<Response(const Request &)>;

    LocalHttpServer();

    quint16 port() const { return server_.serverPort(); }
    // "http://127.0.0.1:<port>" followed by pathAndQuery.
    QString url(const QString &pathAndQuery) const;
    // Serves a path (query ignored); unknown paths get 404.
    void on(const QByteArray &path, Handler handler) { handlers_.insert(path, std::move(handler)); }

    // A file as a server that honours byte ranges serves it: 206 with
    // Content-Range for "Range: bytes=N-", else 200 with the whole file.
    static Response file(const Request &request, const QByteArray &content);
    static Response status(int code, const QByteArray &reason, const QByteArray &body = {});
    // These bytes as the whole answer (Response::raw), the connection held
    // open holdMs milliseconds after it.
    static Response raw(const QByteArray &answer, int holdMs = 0);

    // Every request received, in order.
    QList<Request> requests;

    // The most one answer sends, headers included.
    qint64 answerLimit = 16 * 1024 * 1024;
    // Requests answered as asked; later ones get 503.
    int requestLimit = 40;
    // True once an answer was cut at answerLimit or a request got 503 for requestLimit.
    bool limitReached() const { return limitReached_; }
    // The bytes of every answer so far (what was handed to the connections).
    qint64 bytesSent() const { return bytesSent_; }

    // Closes now the connections that answers hold open (Response::holdMs).
    void endHeldAnswers();

    // A port on 127.0.0.1 where nothing listens (connections are refused).
    static quint16 closedPort();

    // Whole answers (for Response::raw) that a hostile server sends: status
    // lines that are not HTTP, lengths that do not match the body, bodies
    // cut short, broken chunks and encodings, redirects that lead nowhere.
    // A redirect among them leads to path.
    static QList<QByteArray> hostileAnswers(const QByteArray &path);

private:
    friend class Answer;
    void serve(QTcpSocket *socket);

    QTcpServer server_;
    QHash<QByteArray, Handler> handlers_;
    QList<QPointer<Answer>> held_;
    bool limitReached_ = false;
    qint64 bytesSent_ = 0;
};
