/*
 * Passes bytes between one client and one server on loopback, with a thread for each direction.
 * The constructor returns while the worker still waits in accept(), and the destructor ends that
 * wait and joins it. What the client sends is collected under m_mutex, and m_closed tells
 * clientBytes() when that direction has ended.
 */
#include "support/TcpRelay.h"

#include "support/LoopbackSockets.h"

#include <sys/socket.h>
#include <unistd.h>

TcpRelay::TcpRelay(quint16 serverPort, qint64 cutAfter)
    : m_serverPort(serverPort)
    , m_cutAfter(cutAfter)
{
    m_listener = listenOnLoopback(1, m_port);
    m_thread = std::thread([this] {
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        const int server = connectToLoopback(m_serverPort);
        if (server < 0) {
            ::close(client);
            return;
        }
        // recv() blocks, so the server's direction needs its own thread beside the client's.
        std::thread back([this, server, client] { forward(server, client, false); });
        forward(client, server, true);
        back.join();
        ::close(client);
        ::close(server);
    });
}

TcpRelay::~TcpRelay()
{
    ::shutdown(m_listener, SHUT_RDWR);
    ::close(m_listener);
    m_thread.join();
}

QByteArray TcpRelay::clientBytes() const
{
    std::unique_lock lock(m_mutex);
    m_closed.wait_for(lock, std::chrono::seconds(5), [this] { return m_clientClosed; });
    return m_clientBytes;
}

void TcpRelay::forward(int from, int to, bool record)
{
    char buffer[64 * 1024];
    ssize_t got = 0;
    while ((got = ::recv(from, buffer, sizeof buffer, 0)) > 0) {
        if (record) {
            const std::lock_guard lock(m_mutex);
            m_clientBytes.append(buffer, got);
            // The piece that reaches the limit is recorded but not forwarded: with cutAfter 100
            // and two pieces of 60 bytes, the server gets only the first.
            if (m_cutAfter >= 0 && m_clientBytes.size() >= m_cutAfter) {
                ::shutdown(from, SHUT_RDWR);
                ::shutdown(to, SHUT_RDWR);
                break;
            }
        }
        for (ssize_t sent = 0; sent < got;) {
            const ssize_t n = ::send(to, buffer + sent, static_cast<size_t>(got - sent), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
        }
    }
    ::shutdown(to, SHUT_WR);
    if (record) {
        const std::lock_guard lock(m_mutex);
        m_clientClosed = true;
        m_closed.notify_all();
    }
}
