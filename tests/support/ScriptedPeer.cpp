/*
 * Accepts one client on a loopback port and runs the test's script on that connection in a
 * separate thread. The script reads and writes through Connection, whose calls block, while the
 * test's thread talks to the port as a client. The thread closes the socket when the script
 * returns, and the destructor waits for that.
 */
#include "support/ScriptedPeer.h"

#include "support/LoopbackSockets.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

QByteArray ScriptedPeer::Connection::readUntil(const QByteArray &marker)
{
    QByteArray bytes;
    char c = 0;
    // One byte at a time, so nothing beyond the marker is taken from the socket and the next read
    // starts right after it. A close, an error or the receive timeout ends it with what came so
    // far.
    while (!bytes.endsWith(marker) && ::recv(m_socket, &c, 1, 0) == 1)
        bytes.append(c);
    return bytes;
}

QByteArray ScriptedPeer::Connection::readExactly(qsizetype count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    qsizetype have = 0;
    while (have < count) {
        // recv() may deliver less than asked for, so the rest is requested until count is reached.
        const ssize_t got = ::recv(m_socket, bytes.data() + have, static_cast<size_t>(count - have), 0);
        if (got <= 0)
            break;
        have += got;
    }
    // Cuts off the uninitialized tail when the client stopped early; the caller sees it by the
    // size.
    bytes.truncate(have);
    return bytes;
}

bool ScriptedPeer::Connection::send(const QByteArray &bytes)
{
    const auto size = static_cast<size_t>(bytes.size());
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would end
    // the test process.
    return ::send(m_socket, bytes.constData(), size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
}

void ScriptedPeer::Connection::trickle(const QByteArray &bytes, std::chrono::milliseconds gap)
{
    for (const char byte : bytes) {
        if (!send(QByteArray(1, byte)))
            return;
        std::this_thread::sleep_for(gap);
    }
}

void ScriptedPeer::Connection::waitForClose()
{
    char c = 0;
    while (::recv(m_socket, &c, 1, 0) > 0) { }
}

ScriptedPeer::ScriptedPeer(std::function<void(Connection &)> script)
{
    // Listening starts before the thread, so port() is valid and a client can connect as soon as
    // the constructor returns.
    m_listener = listenOnLoopback(1, m_port);
    m_thread = std::thread([this, script = std::move(script)] {
        const int socket = ::accept(m_listener, nullptr, nullptr);
        if (socket < 0)
            return;
        // A client that never closes must not keep the test waiting for ever.
        const timeval limit{30, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        Connection connection(socket);
        script(connection);
        ::close(socket);
    });
}

ScriptedPeer::~ScriptedPeer()
{
    ::shutdown(m_listener, SHUT_RDWR);
    ::close(m_listener);
    // The shutdown above wakes an accept() still waiting, so this ends even if no client came. A
    // running script is waited for.
    m_thread.join();
}
