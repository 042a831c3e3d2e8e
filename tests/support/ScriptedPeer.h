#pragma once

#include <QByteArray>

#include <chrono>
#include <functional>
#include <thread>

// A TCP peer on 127.0.0.1 that accepts one connection and plays a script
// on it in its own thread, so that a blocking client on the test's thread
// meets exactly the misbehaviour under test (a server that hangs, closes,
// or talks nonsense).
class ScriptedPeer
{
public:
    class Connection
    {
    public:
        explicit Connection(int socket)
            : m_socket(socket)
        {
        }
        // Reads until the bytes read end with marker (or the peer closes).
        QByteArray readUntil(const QByteArray &marker);
        QByteArray readExactly(qsizetype count);
        // False once the client has gone.
        bool send(const QByteArray &bytes);
        // One byte at a time, gap apart, as a peer that never falls silent
        // for long yet never gets done; stops when the client has gone.
        void trickle(const QByteArray &bytes, std::chrono::milliseconds gap);
        // Waits until the client closes its end.
        void waitForClose();

    private:
        int m_socket;
    };

    explicit ScriptedPeer(std::function<void(Connection &)> script);
    ~ScriptedPeer();

    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};
