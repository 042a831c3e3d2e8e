#include "DbxConnection.h"
#include "Exception.h"
#include "HostDirectory.h"
#include "RecordingMessageBox.h"
#include "ScriptedPeer.h"
#include "TClientRuleClient.h"
#include "TConnectionModule.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray NoFilters("\x06\x00\x00\x00\x00", 5);
const QByteArray Accepted("{\"result\":[0,\"DataSnap\",2]}");

// A peer that takes the handshake and the connect message, then does what
// the test says with the first request.
ScriptedPeer::Connection &loggedIn(ScriptedPeer::Connection &peer)
{
    peer.readExactly(5);
    peer.send(NoFilters);
    peer.readUntil("]}");
    peer.send(Accepted);
    return peer;
}

class ServiceFaults : public ::testing::Test
{
protected:
    // The first server call on a connection to peer, with a one-second read time-out.
    QString failureOfACall(const ScriptedPeer &peer)
    {
        dir.writeUtf8(u"zlkw.ini"_s,
                      u"[Server]\nServer=127.0.0.1:"_s + QString::number(peer.port()) + u"\nReadTimeout=1000\n"_s);
        QString failure;
        try {
            module.ReConnectDataBase();
            TClientRuleClient(module.ServiceConnection()).GetCurDateTime();
        } catch (const Exception &error) {
            failure = error.message();
        }
        // The peer waits for the client to go before it ends.
        module.CloseServiceConnection();
        return failure;
    }

    HostDirectory dir;
    RecordingMessageBox messages;
    TConnectionModule module{messages, dir.programFile()};
};

TEST_F(ServiceFaults, ReportsAServerThatClosesInTheMiddleOfACall)
{
    const ScriptedPeer peer([](ScriptedPeer::Connection &c) { loggedIn(c).readUntil("]}"); });
    EXPECT_EQ(failureOfACall(peer), u"Connection Closed Gracefully."_s);
}

// A peer that stops answering must not hang the client: the read time-out ends the wait.
TEST_F(ServiceFaults, GivesUpOnAServerThatStopsAnswering)
{
    const ScriptedPeer peer([](ScriptedPeer::Connection &c) { loggedIn(c).waitForClose(); });
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(failureOfACall(peer), u"Communication timeout error"_s);
    EXPECT_LT(elapsed.elapsed(), 10'000);
}

TEST_F(ServiceFaults, RefusesAReplyThatIsNotTheProtocol)
{
    const ScriptedPeer peer([](ScriptedPeer::Connection &c) {
        c.readExactly(5);
        c.send(NoFilters);
        c.readUntil("]}");
        c.send("HTTP/1.1 400 Bad Request\r\n\r\n");
        c.waitForClose();
    });
    EXPECT_EQ(failureOfACall(peer), u"Unexpected byte at position: 5"_s);
}

TEST_F(ServiceFaults, ExplainsAServerThatWantsTransportFilters)
{
    const ScriptedPeer peer([](ScriptedPeer::Connection &c) {
        c.readExactly(5);
        c.send(QByteArray("\x0D\x00\x00\x00\x10", 5) + "{\"ZLibCompression\":{}}");
        c.waitForClose();
    });
    EXPECT_TRUE(failureOfACall(peer).contains(u"transport filters"_s));
}

TEST_F(ServiceFaults, PassesTheServersErrorTextOn)
{
    const ScriptedPeer peer([](ScriptedPeer::Connection &c) {
        loggedIn(c).readUntil("]}");
        c.send("{\"error\":{\"name\":\"Exception\",\"code\":5,\"message\":\"Remote error: "
               "\\u670D\\u52A1\\u5668\\u5FD9\"}");
        c.waitForClose();
    });
    EXPECT_EQ(failureOfACall(peer), u"Remote error: 服务器忙"_s);
}

} // namespace
