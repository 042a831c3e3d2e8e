#include "support/LoopbackSockets.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

sockaddr_in loopbackAddress(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

int listenOnLoopback(int backlog, quint16 &port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 asks the system for a free port; getsockname() below then reads the chosen one back
    // into address.
    sockaddr_in address = loopbackAddress(0);
    socklen_t length = sizeof address;
    // The steps depend on each other and stop at the first failure. A descriptor that was opened
    // is closed before the throw.
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), length) != 0
        || ::listen(listener, backlog) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        if (listener >= 0)
            ::close(listener);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return listener;
}

int connectToLoopback(quint16 port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in target = loopbackAddress(port);
    if (socket >= 0 && ::connect(socket, reinterpret_cast<const sockaddr *>(&target), sizeof target) == 0)
        return socket;
    if (socket >= 0)
        ::close(socket);
    // A refused connection is a result the caller can test for, not an exception.
    return -1;
}
