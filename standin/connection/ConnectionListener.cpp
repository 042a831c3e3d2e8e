/*
 * Queues accepted descriptors without making sockets; takeAccepted hands them over and empties the
 * queue.
 */
#include "connection/ConnectionListener.h"

#include <utility>

std::vector<qintptr> ConnectionListener::takeAccepted()
{
    return std::exchange(m_accepted, {});
}

void ConnectionListener::incomingConnection(qintptr descriptor)
{
    m_accepted.push_back(descriptor);
}
