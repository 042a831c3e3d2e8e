#pragma once

#include "tds/TdsExecutor.h"
#include "tds/TdsPacketReader.h"
#include "tds/TdsPacketWriter.h"

#include <QObject>

class QTcpSocket;
class TdsServerState;
class TdsTokenWriter;

// One client connection on the responder's thread: PRELOGIN, LOGIN7, then
// batches, RPCs and attentions until the client goes. Anything it cannot
// make sense of closes the connection. From the responder's stall point on
// it only reads, and hangs up after a long while.
class TdsSession : public QObject
{
public:
    TdsSession(QTcpSocket *socket, TdsServerState &state, QObject *parent);

private:
    void readMessages();
    // Whether this message is where the responder's stall point lies.
    bool reachesStall(const TdsMessage &message) const;
    void stall();
    void handle(const TdsMessage &message);
    void login(const QByteArray &payload);
    void refuseLogin(TdsTokenWriter &out, const QString &user);
    void request(const std::optional<QByteArray> &tokens);
    void reply(const QByteArray &tokens);
    void close();

    QTcpSocket *m_socket;
    TdsServerState &m_state;
    TdsPacketReader m_in;
    TdsPacketWriter m_out;
    TdsExecutor m_executor;
    bool m_loggedIn = false;
    bool m_stalled = false;
    bool m_closing = false;
};
