#include "tests/support/LocalHttpServer.h"

#include <QTcpSocket>

LocalHttpServer::LocalHttpServer()
{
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
    QByteArray buffered = socket->property("buffered").toByteArray() + socket->readAll();
    const qsizetype end = buffered.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("buffered", buffered);
        return;
    }
    socket->setProperty("buffered", QByteArray());
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);

    Request request;
    const QList<QByteArray> lines = buffered.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    request.path = request.target.left(request.target.indexOf('?') < 0 ? request.target.size() : request.target.indexOf('?'));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    requests.append(request);

    const auto handler = handlers_.constFind(request.path);
    const Response response =
        handler != handlers_.constEnd() ? (*handler)(request) : status(404, "Not Found", "<html>not found</html>");

    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + response.reason + "\r\n";
    for (const auto &[name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    if (response.contentLength)
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (request.method != "HEAD")
        out += response.dropAfter < 0 ? response.body : response.body.left(response.dropAfter);
    socket->write(out);
    socket->disconnectFromHost();
}

LocalHttpServer::Response LocalHttpServer::file(const Request &request, const QByteArray &content)
{
    const QByteArray range = request.header("Range");
    if (range.startsWith("bytes=") && range.endsWith('-')) {
        bool ok = false;
        const qsizetype from = range.mid(6, range.size() - 7).toLongLong(&ok);
        if (ok && from >= 0 && from < content.size()) {
            Response partial;
            partial.status = 206;
            partial.reason = "Partial Content";
            partial.headers.append(qMakePair(QByteArray("Content-Range"), "bytes " + QByteArray::number(from) + '-' +
                                                         QByteArray::number(content.size() - 1) + '/' +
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

LocalHttpServer::Response LocalHttpServer::status(int code, const QByteArray &reason, const QByteArray &body)
{
    Response response;
    response.status = code;
    response.reason = reason;
    response.body = body;
    return response;
}

quint16 LocalHttpServer::closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
