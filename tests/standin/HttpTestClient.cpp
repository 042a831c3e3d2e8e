/*
 * Each call opens a TCP connection of its own, sends the request and gathers bytes until the peer
 * closes, then parses the whole reply at once. The close alone marks the end: no Content-Length or
 * chunked framing is interpreted.
 */
#include "standin/HttpTestClient.h"

#include <QElapsedTimer>
#include <QTcpSocket>

#include <stdexcept>

HttpTestClient::Reply HttpTestClient::exchange(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(10000))
        throw std::runtime_error("cannot connect to the service's http port");
    socket.write(request);
    QByteArray response;
    QElapsedTimer elapsed;
    elapsed.start();
    // A service that keeps the connection open holds the caller here for the full 30 s before the
    // reply is parsed.
    while (socket.state() == QAbstractSocket::ConnectedState && elapsed.elapsed() < 30000) {
        socket.waitForReadyRead(1000);
        response += socket.readAll();
    }
    return parse(response + socket.readAll());
}

HttpTestClient::Reply HttpTestClient::request(quint16 port, const QByteArray &method, const QByteArray &target)
{
    return exchange(port, method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

HttpTestClient::Reply HttpTestClient::parse(const QByteArray &response)
{
    Reply reply;
    const qsizetype end = response.indexOf("\r\n\r\n");
    if (!response.startsWith("HTTP/1.1 ") || end < 0)
        return reply;
    QList<QByteArray> lines = response.left(end).split('\n');
    // In "HTTP/1.1 404 Not Found" the prefix checked above fills indexes 0 to 8, so three
    // characters from index 9 give 404.
    reply.status = lines.takeFirst().mid(9, 3).toInt();
    for (const QByteArray &line : std::as_const(lines)) {
        const qsizetype colon = line.indexOf(':');
        // Splitting at the line feed leaves a carriage return on the value, which trimmed()
        // removes; a repeated field keeps its last value.
        reply.fields.insert(line.left(colon).toLower(), line.mid(colon + 1).trimmed());
    }
    reply.body = response.mid(end + 4);
    return reply;
}
