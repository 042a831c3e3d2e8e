#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class QTcpSocket;
class ServiceClock;

// Stands between a new connection and Qt's HTTP server, which reads
// whatever arrives for as long as it takes and hangs up without a word on
// a request it cannot parse. The guard looks at the buffered input without
// taking it, and lets the connection through only once a whole request
// has arrived within the request time-out and the size limits and its head
// keeps to HTTP/1.1's syntax; anything else gets its status (400, 408,
// 413, 431, 501) and the connection is closed. Once through, it ends a
// connection whose client stops reading the response. A child of the
// socket, so it goes with it.
class RequestGuard final : public QObject
{
public:
    // admit is called once, with the request still unread in the socket.
    RequestGuard(QTcpSocket *socket, const ServiceClock &clock, std::chrono::milliseconds requestTimeout,
                 std::function<void(QTcpSocket *)> admit);

    static constexpr qsizetype MaxHeadBytes = 8 * 1024;
    static constexpr qsizetype MaxBodyBytes = 64 * 1024;
    static constexpr std::chrono::seconds WriteStallLimit{30};

    // Closes the connection once the answer written to it is sent.
    static void closeWhenWritten(QTcpSocket *socket);

private:
    void inspect();
    void expire();
    void refuse(int status);
    void watchResponse();

    QTcpSocket *m_socket;
    const ServiceClock &m_clock;
    std::function<void(QTcpSocket *)> m_admit;
    // Times the request until it is admitted or refused, then the writing
    // of the answer.
    QTimer m_timer;
    bool m_answering = false;
    QMetaObject::Connection m_reading;
};
