#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QMutex>
#include <QSemaphore>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

class QTcpSocket;

// A web server on 127.0.0.1 in a thread of its own, so that it answers
// while the client holds the test's thread in its own event loop. It reads
// one request head per connection, records it and sends what the test's
// answer returns, then closes, or keeps the connection open and silent
// until the client gives up. An answer can trickle, or flood: go on for as
// long as the client keeps taking it.
class TestWebServer
{
public:
    struct Response
    {
        QByteArray bytes;
        bool thenClose = true;
        // When set, the bytes go in eight pieces this far apart.
        std::chrono::milliseconds trickle{0};
        // After the bytes, this many more, sent while the client takes them.
        qint64 flood = 0;
    };
    using Answer = std::function<Response(const QByteArray &requestHead)>;

    explicit TestWebServer(Answer answer);
    ~TestWebServer();

    quint16 port() const { return m_port; }
    QString url(const QString &path) const;
    QByteArrayList requests() const;
    // Bytes handed to the clients' connections, all answers together.
    qint64 bytesSent() const { return m_sent; }

    static Response ok(const QByteArray &body);
    static Response status(const QByteArray &statusLine, const QByteArray &fields = {});
    // A 200 answer that announces no length and goes on for bytes, as one
    // without end does for any client that takes less.
    static Response flooding(qint64 bytes);
    // "http://127.0.0.1:<port>" of a port that refuses every connection.
    static QString closedBase();

private:
    void run();
    void send(QTcpSocket &socket, const Response &response);

    Answer m_answer;
    std::atomic_bool m_stop = false;
    std::atomic<qint64> m_sent = 0;
    QSemaphore m_ready;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QByteArrayList m_requests;
    std::thread m_thread;
};
