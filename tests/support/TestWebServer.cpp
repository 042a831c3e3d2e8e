#include "support/TestWebServer.h"

#include "support/RefusingPort.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

TestWebServer::TestWebServer(Answer answer)
    : m_answer(std::move(answer))
    , m_thread([this] { run(); })
{
    // Waits until run() has stored the port, which is not written again, so port() and url() read
    // it without a lock.
    m_ready.acquire();
}

TestWebServer::~TestWebServer()
{
    m_stop = true;
    m_thread.join();
}

QString TestWebServer::url(const QString &path) const
{
    return u"http://127.0.0.1:"_s + QString::number(m_port) + path;
}

QByteArrayList TestWebServer::requests() const
{
    const QMutexLocker lock(&m_mutex);
    return m_requests;
}

TestWebServer::Response TestWebServer::ok(const QByteArray &body)
{
    return {"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body};
}

// fields goes between two header lines, so each field in it must end with its own CRLF.
TestWebServer::Response TestWebServer::status(const QByteArray &statusLine, const QByteArray &fields)
{
    return {"HTTP/1.1 " + statusLine + "\r\nContent-Length: 0\r\n" + fields + "Connection: close\r\n\r\n"};
}

// Without a Content-Length, only the close of the connection marks the end of the body.
TestWebServer::Response TestWebServer::flooding(qint64 bytes)
{
    return {"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n", true, 0ms, bytes};
}

void TestWebServer::run()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    m_port = server.serverPort();
    m_ready.release();
    while (!m_stop) {
        if (!server.waitForNewConnection(20))
            continue;
        const std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        QByteArray head;
        // A client that disconnects early ends this loop too, so the recorded head can be
        // incomplete or empty.
        while (!m_stop && !head.contains("\r\n\r\n") && socket->state() == QAbstractSocket::ConnectedState) {
            socket->waitForReadyRead(20);
            head += socket->readAll();
        }
        {
            const QMutexLocker lock(&m_mutex);
            m_requests.append(head);
        }
        const Response response = m_answer(head);
        send(*socket, response);
        if (response.thenClose)
            socket->disconnectFromHost();
        while (!m_stop && socket->state() == QAbstractSocket::ConnectedState) {
            socket->waitForReadyRead(20);
            socket->readAll();
        }
    }
}

void TestWebServer::send(QTcpSocket &socket, const Response &response)
{
    // Rounding up keeps a piece from being zero bytes long: 100 bytes go as seven pieces of 13 and
    // one of 9.
    const qsizetype piece = response.trickle > 0ms ? (response.bytes.size() + 7) / 8 : response.bytes.size();
    for (qsizetype at = 0; at < response.bytes.size() && !m_stop; at += piece) {
        if (at > 0)
            std::this_thread::sleep_for(response.trickle);
        m_sent += socket.write(response.bytes.mid(at, piece));
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(1000)) { }
    }
    const QByteArray filler(64 * 1024, 'f');
    // The flood goes out in whole 64 KiB blocks, so a flood of 100000 sends two, 131072 bytes.
    for (qint64 sent = 0; sent < response.flood && !m_stop && socket.state() == QAbstractSocket::ConnectedState;
         sent += filler.size()) {
        m_sent += socket.write(filler);
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(1000)) { }
    }
}

QString TestWebServer::closedBase()
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(refusingPort());
}
