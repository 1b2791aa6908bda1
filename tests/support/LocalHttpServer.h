#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>

#include <functional>

// A small HTTP/1.1 server on 127.0.0.1 (a free port) for tests of the transfer
// control and its users. It answers in the thread that runs the event loop,
// so it serves while the code under test yields to the message loop. Every
// answer closes its connection.
class LocalHttpServer final : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray target; // path and query as sent
        QByteArray path;   // without the query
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
        // Closes the connection after this many bytes of the body (-1: the whole body).
        qsizetype dropAfter = -1;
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

    // Every request received, in order.
    QList<Request> requests;

    // A port on 127.0.0.1 where nothing listens (connections are refused).
    static quint16 closedPort();

private:
    void serve(QTcpSocket *socket);

    QTcpServer server_;
    QHash<QByteArray, Handler> handlers_;
};
