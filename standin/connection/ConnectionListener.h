#pragma once

#include <QTcpServer>

#include <vector>

// A listening socket that hands out accepted connections as bare
// descriptors, so that each can become a socket in its session's thread.
class ConnectionListener final : public QTcpServer
{
public:
    std::vector<qintptr> takeAccepted();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    std::vector<qintptr> m_accepted;
};
