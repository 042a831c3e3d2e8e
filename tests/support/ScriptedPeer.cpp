#include "ScriptedPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <stdexcept>

QByteArray ScriptedPeer::Connection::readUntil(const QByteArray &marker)
{
    QByteArray bytes;
    char c = 0;
    while (!bytes.endsWith(marker) && ::recv(m_socket, &c, 1, 0) == 1)
        bytes.append(c);
    return bytes;
}

QByteArray ScriptedPeer::Connection::readExactly(int count)
{
    QByteArray bytes;
    char c = 0;
    while (bytes.size() < count && ::recv(m_socket, &c, 1, 0) == 1)
        bytes.append(c);
    return bytes;
}

void ScriptedPeer::Connection::send(const QByteArray &bytes)
{
    ::send(m_socket, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL);
}

void ScriptedPeer::Connection::waitForClose()
{
    char c = 0;
    while (::recv(m_socket, &c, 1, 0) > 0) { }
}

ScriptedPeer::ScriptedPeer(std::function<void(Connection &)> script)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0
        || ::listen(m_listener, 1) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    m_port = ntohs(address.sin_port);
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
    m_thread.join();
}
