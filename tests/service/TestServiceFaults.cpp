#include "common/Exception.h"

#include "settings/TAppInfo.h"

#include "service/ServiceAddress.h"
#include "service/TClientRuleClient.h"
#include "service/TConnectionModule.h"
#include "service/datasnap/DbxCommand.h"
#include "service/datasnap/DbxConnection.h"
#include "service/datasnap/StreamSource.h"

#include "support/DataSnapScript.h"
#include "support/HostDirectory.h"
#include "support/RecordingMessageBox.h"
#include "support/ScriptedPeer.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using DataSnapScript::loggedIn;
using DataSnapScript::NoFilters;

namespace {

class ServiceFaults : public ::testing::Test
{
protected:
    // The first server call on a connection to peer, with a one-second read
    // time-out and the further [Server] settings given.
    QString failureOfACall(const ScriptedPeer &peer, const QString &settings = {})
    {
        dir.writeUtf8(u"zlkw.ini"_s,
                      u"[Server]\nServer=127.0.0.1:"_s + QString::number(peer.port()) + u"\nReadTimeout=1000\n"_s
                          + settings);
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

using Script = std::function<void(ScriptedPeer::Connection &)>;

// However a reply grows past the limit, the call ends with one clear error
// and nothing of it is kept: a stream pulled in parts that never ends, one
// message that never ends, one data block announced larger than the
// limit. Each peer stops by itself far past the limit, so that a client
// without one fails here instead of hanging the suite.
TEST_F(ServiceFaults, StopsAReplyThatGrowsPastTheLimit)
{
    constexpr qsizetype Limit = 1024 * 1024;
    const QByteArray longString = '"' + QByteArray(1000, 's') + "\",";
    const struct
    {
        const char *what;
        Script script;
    } cases[] = {
        {"a stream without end",
         [](ScriptedPeer::Connection &c) { DataSnapScript::overlongStream(c, 64 * 1024, 64 * Limit); }},
        {"a message without end",
         [&longString](ScriptedPeer::Connection &c) {
             loggedIn(c).readUntil("]}");
             c.send("{\"result\":[");
             for (int i = 0; i < 64 * 1024 && c.send(longString); ++i) { }
             c.waitForClose();
         }},
        {"a data block larger than the limit",
         [](ScriptedPeer::Connection &c) {
             loggedIn(c).readUntil("]}");
             c.send(DataSnapScript::dataReply(QByteArray(2 * Limit, 'x')));
             c.waitForClose();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const ScriptedPeer peer(c.script);
        EXPECT_EQ(failureOfACall(peer, u"MaxReplyBytes=1048576\n"_s),
                  u"Reply of more than 1048576 bytes from the server"_s);
    }
}

// A peer that sends a byte now and then is never silent long enough for the
// read time-out; the request's deadline ends the wait all the same, in the
// handshake, the connect and a call alike. Every trickle would end in a
// sound reply after seconds.
TEST_F(ServiceFaults, EndsEachRequestAtItsDeadline)
{
    static constexpr auto Gap = 400ms;
    const QByteArray lateReply = QByteArray(5, ' ') + DataSnapScript::Accepted;
    const struct
    {
        const char *what;
        Script script;
    } cases[] = {
        {"the handshake",
         [](ScriptedPeer::Connection &c) {
             c.readExactly(5);
             c.trickle(NoFilters, Gap);
             c.readUntil("]}");
             c.send(DataSnapScript::Accepted);
         }},
        {"the connect",
         [&lateReply](ScriptedPeer::Connection &c) {
             c.readExactly(5);
             c.send(NoFilters);
             c.readUntil("]}");
             c.trickle(lateReply, Gap);
         }},
        {"a call",
         [&lateReply](ScriptedPeer::Connection &c) {
             loggedIn(c).readUntil("]}");
             c.trickle(lateReply, Gap);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const ScriptedPeer peer(c.script);
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_EQ(failureOfACall(peer, u"RequestDeadline=1000\n"_s), u"Communication timeout error"_s);
        EXPECT_LT(elapsed.elapsed(), 3000);
    }
}

// The deadline is a request's, not an upload's: each more_blob exchange has
// its own, so a large archive on a slow line still goes through although
// the whole upload takes longer than one deadline.
TEST_F(ServiceFaults, GivesEachChunkOfAnUploadItsOwnDeadline)
{
    static constexpr auto Pause = 400ms;
    const ScriptedPeer peer([](ScriptedPeer::Connection &c) {
        loggedIn(c).readUntil("]}");
        c.send(DataSnapScript::preparedWithAStream(DbxDirection::In));
        c.readUntil("]}]}");
        for (bool last = false; !last;) {
            std::this_thread::sleep_for(Pause);
            c.send("{\"more_blob\":[1,1,0,0,0]}");
            // {"data":[N        ,<N bytes>]} with N negative on the last chunk
            const QByteArray head = c.readUntil(",");
            const qsizetype count = head.mid(head.indexOf('[') + 1).chopped(1).trimmed().toLongLong();
            last = count <= 0;
            c.readExactly(std::abs(count) + 2);
        }
        c.send(DataSnapScript::dataReply(QByteArray(1, static_cast<char>(DbxWire::NullField))));
        c.waitForClose();
    });
    dir.writeUtf8(u"zlkw.ini"_s,
                  u"[Server]\nRequestDeadline=1000\nServer=127.0.0.1:"_s + QString::number(peer.port()) + u'\n');
    const TAppInfo settings(dir.programFile());
    DbxConnection connection(ServiceAddress::parse(settings.ServerAddress())->connectionSettings(settings));
    DbxCommand command(connection, u"TUpdateRule.UpdateFile"_s);
    ByteArraySource archive(QByteArray(4 * DbxConnection::UploadChunkSize, 'a'));
    command.prepare();
    command.setStream(0, archive);
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_NO_THROW(command.execute());
    EXPECT_EQ(archive.remaining(), 0);
    EXPECT_GT(elapsed.elapsed(), 1000) << "the upload took longer than one deadline";
}

// A service that asks for more of the archive once its last chunk has gone
// would keep the upload going for ever, an empty chunk at a time, each in
// its own deadline.
TEST_F(ServiceFaults, RefusesToSendMoreThanTheWholeUpload)
{
    const ScriptedPeer peer([](ScriptedPeer::Connection &c) {
        loggedIn(c).readUntil("]}");
        c.send(DataSnapScript::preparedWithAStream(DbxDirection::In));
        c.readUntil("]}]}");
        // Far more requests than the upload has chunks; a client that
        // answers them all gets the result in the end.
        for (int request = 0; request < 1000; ++request) {
            c.send("{\"more_blob\":[1,1,0,0,0]}");
            const QByteArray head = c.readUntil(",");
            if (head.isEmpty())
                return;
            const qsizetype count = head.mid(head.indexOf('[') + 1).chopped(1).trimmed().toLongLong();
            c.readExactly(std::abs(count) + 2);
        }
        c.send(DataSnapScript::dataReply(QByteArray(1, static_cast<char>(DbxWire::NullField))));
        c.waitForClose();
    });
    dir.writeUtf8(u"zlkw.ini"_s, u"[Server]\nServer=127.0.0.1:"_s + QString::number(peer.port()) + u'\n');
    const TAppInfo settings(dir.programFile());
    DbxConnection connection(ServiceAddress::parse(settings.ServerAddress())->connectionSettings(settings));
    DbxCommand command(connection, u"TUpdateRule.UpdateFile"_s);
    ByteArraySource archive(QByteArray(2 * DbxConnection::UploadChunkSize, 'a'));
    command.prepare();
    command.setStream(0, archive);
    try {
        command.execute();
        FAIL() << "the upload went on past its end";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), u"The server asked for more of a parameter that was sent whole"_s);
    }
}

} // namespace
