/*
 * Asks the kernel for the descriptor's peer; a failed getpeername gives a null address, otherwise
 * the unmapped one is returned.
 */
#include "connection/PeerAddress.h"

#include <sys/socket.h>

QHostAddress peerAddressOf(qintptr descriptor)
{
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getpeername(static_cast<int>(descriptor), reinterpret_cast<sockaddr *>(&storage), &length) != 0)
        return {};
    return unmappedAddress(QHostAddress(reinterpret_cast<const sockaddr *>(&storage)));
}
