#pragma once

#include <QByteArray>

#include <condition_variable>
#include <mutex>
#include <thread>

// Sits between a client and a server on 127.0.0.1 and records what the
// client sends, so a test can see the requests that really went out.
class TcpRelay
{
public:
    // cutAfter: once the client has sent that many bytes, both connections
    // are cut, as a network failure in the middle of a call would.
    explicit TcpRelay(quint16 serverPort, qint64 cutAfter = -1);
    ~TcpRelay();

    quint16 port() const { return m_port; }
    // All the client sent, once it has closed its end (or after five seconds).
    QByteArray clientBytes() const;

private:
    void forward(int from, int to, bool record);

    int m_listener = -1;
    quint16 m_port = 0;
    quint16 m_serverPort;
    qint64 m_cutAfter;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_closed;
    bool m_clientClosed = false;
    QByteArray m_clientBytes;
};
