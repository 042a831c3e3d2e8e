#pragma once

#include <QObject>
#include <QTcpServer>

class TdsServerState;

// Accepts connections on 127.0.0.1 and gives each a session; lives on the
// responder's thread together with everything it creates.
class TdsListener : public QObject
{
public:
    explicit TdsListener(TdsServerState &state);

    // The port bound, or 0 when none could be.
    quint16 listen();

private:
    void acceptConnections();

    TdsServerState &m_state;
    QTcpServer m_server;
};
