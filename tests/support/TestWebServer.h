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

// A web server on 127.0.0.1 in a thread of its own, so that it answers
// while the client holds the test's thread in its own event loop. It reads
// one request head per connection, records it and sends what the test's
// answer returns, then closes, or keeps the connection open and silent
// until the client gives up.
class TestWebServer
{
public:
    struct Response
    {
        QByteArray bytes;
        bool thenClose = true;
        // When set, the bytes go in eight pieces this far apart.
        std::chrono::milliseconds trickle{0};
    };
    using Answer = std::function<Response(const QByteArray &requestHead)>;

    explicit TestWebServer(Answer answer);
    ~TestWebServer();

    quint16 port() const { return m_port; }
    QString url(const QString &path) const;
    QByteArrayList requests() const;

    static Response ok(const QByteArray &body);
    static Response status(const QByteArray &statusLine, const QByteArray &fields = {});
    // "http://127.0.0.1:<port>" of a port nobody listens on.
    static QString closedBase();

private:
    void run();

    Answer m_answer;
    std::atomic_bool m_stop = false;
    QSemaphore m_ready;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QByteArrayList m_requests;
    std::thread m_thread;
};
