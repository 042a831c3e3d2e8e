// The real service under attack from 127.0.0.x: each hostile peer of the
// table does its worst, bounded in count and time, while a shop signs in
// and uploads from 127.0.0.1. The service must keep its memory, serve the
// shop, and lose nothing.
#include "common/Exception.h"

#include "service/datasnap/DbxJsonWriter.h"
#include "service/datasnap/DbxRow.h"
#include "service/datasnap/DbxVariant.h"

#include "standin/LoopbackPeer.h"
#include "standin/ScriptedClient.h"
#include "standin/ServiceProcess.h"
#include "standin/ShopSession.h"
#include "standin/UploadDelta.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QByteArray Handshake(5, '\x05');
const QByteArray PublicConnect
    = ScriptedClient::request("connect",
                              {DbxJson(DbxJson::Object{{u"User_Name"_s, DbxJson("C3E19F0D62B7A854")},
                                                       {u"Password"_s, DbxJson("5C03F1A2E9B84D76C21E0F9A3B7D6E58")}})});

using Peers = std::vector<std::unique_ptr<LoopbackPeer>>;

Peers connectPeers(quint16 port, int hosts, int perHost)
{
    Peers peers;
    for (int host = 0; host < hosts; ++host) {
        for (int i = 0; i < perHost; ++i)
            peers.push_back(std::make_unique<LoopbackPeer>(2 + host, port));
    }
    return peers;
}

using ShopSession::archiveBytes;
using ShopSession::checkUserRow;
using ShopSession::uploadExecute;

const QString Stored = ShopSession::storedReply();

struct HostilePeer
{
    const char *name;
    int hosts;
    int perHost;
    // What each peer does once connected; it must not take long.
    std::function<void(LoopbackPeer &)> act;
};

void PrintTo(const HostilePeer &c, std::ostream *out)
{
    *out << c.name;
}

// The start of a data block that would take 16 MiB, and 4 MiB of it.
void dataBlockBeforeConnect(LoopbackPeer &peer)
{
    peer.send(Handshake);
    peer.read(1000);
    peer.send("{\"method\":\"connect\",\"params\":[{\"data\":[16777216," + QByteArray(4 * 1024 * 1024, 'x'));
}

void prepareUpload(LoopbackPeer &peer)
{
    peer.send(Handshake);
    peer.read(1000);
    peer.send(PublicConnect);
    peer.read(1000);
    peer.send(ScriptedClient::request(
        "prepare", {DbxJson(-1), DbxJson(false), DbxJson("DataSnap.ServerMethod"), DbxJson("TUpdateRule.UpdateFile")}));
    peer.read(1000);
}

// An upload stream that announces 512 MiB.
QByteArray hugeStream()
{
    QByteArray stream = DbxVariant::fromByteArray(QByteArray(64 * 1024, 'y'));
    stream.replace(1, 8, QByteArray::fromHex("0000002000000000"));
    return stream;
}

// The public credentials, then an upload of 512 MiB without a sign-in,
// its chunks pushed as if they had been asked for.
void uploadWithoutSignIn(LoopbackPeer &peer)
{
    prepareUpload(peer);
    peer.send(uploadExecute(0, hugeStream()));
    for (int chunk = 0; chunk < 8; ++chunk)
        peer.send(DbxJsonWriter::chunk(QByteArray(1024 * 1024, 'z'), false));
}

// Signs a raw peer in as the account; true when CheckUser said yes.
bool signIn(LoopbackPeer &peer, const QString &account)
{
    peer.send(Handshake);
    peer.readUntil(QByteArray(1, '\x06'));
    peer.send(PublicConnect);
    peer.readUntil("]}");
    peer.send(ScriptedClient::request(
        "prepare", {DbxJson(-1), DbxJson(false), DbxJson("DataSnap.ServerMethod"), DbxJson("TClientRule.CheckUser")}));
    const QByteArray prepared = peer.readUntil("]}]}");
    const qsizetype at = prepared.indexOf("\"handle\":[") + 10;
    const std::int64_t handle = prepared.mid(at, prepared.indexOf(']', at) - at).toLongLong();
    const QByteArray row = checkUserRow(u"secret"_s, account);
    peer.send(
        ScriptedClient::request("execute",
                                {DbxJson(DbxJson::Object{{u"handle"_s, DbxJson(DbxJson::Array{DbxJson(handle)})}}),
                                 DbxJson(DbxJson::Object{{u"data"_s, DbxJson(DbxJson::Data{row.size(), row})}})}));
    return peer.readUntil("]}]}").endsWith("\x60]}]}");
}

// Connected and silent.
void idle(LoopbackPeer &)
{
}

class HostilePeers : public ::testing::TestWithParam<HostilePeer>
{
};

TEST_P(HostilePeers, CostLittleAndLeaveTheShopsServed)
{
    const HostilePeer &c = GetParam();
    ServiceProcess service;
    // Warm: one shop's upload has run before the attack.
    ASSERT_EQ(ShopSession::upload(service.port(), u"before.7z"_s, archiveBytes(200'000, 1)), Stored);
    const std::int64_t before = service.peakResidentKiB();

    Peers peers = connectPeers(service.port(), c.hosts, c.perHost);
    for (const auto &peer : peers) {
        if (peer->connected())
            c.act(*peer);
    }
    const QByteArray archive = archiveBytes(3 * 1024 * 1024, 2);
    EXPECT_EQ(ShopSession::upload(service.port(), u"during.7z"_s, archive), Stored) << "the shop was not served";

    if (ServiceProcess::MemoryTells) {
        EXPECT_LT(service.peakResidentKiB() - before, 32 * 1024) << "KiB grown under the attack";
    }
    QFile stored(service.dataPath(u"archives/shop01/during.7z"_s));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stored.readAll() == archive);
    peers.clear();
    service.stop();
}

INSTANTIATE_TEST_SUITE_P(Table, HostilePeers,
                         ::testing::Values(HostilePeer{"data_blocks_before_connect", 4, 16, dataBlockBeforeConnect},
                                           HostilePeer{"uploads_without_sign_in", 4, 4, uploadWithoutSignIn},
                                           HostilePeer{"idle_from_one_host", 1, 48, idle},
                                           HostilePeer{"idle_from_five_hosts_filling_the_house", 5, 32, idle}),
                         [](const auto &test) { return std::string(test.param.name); });

// Refused before the stream is read: the reply is the method's refusal,
// no more_blob is asked for, and the connection stays in step.
TEST(HostilePeer, UploadsRefusedBeforeTheirStreamIsRead)
{
    struct Case
    {
        const char *name;
        bool signIn;
        QByteArray stream;
        QString refusal;
    };
    const QByteArray sixtyMegabytes = [] {
        QByteArray stream = DbxVariant::fromByteArray(QByteArray(64 * 1024, 'y'));
        stream.replace(1, 8, QByteArray::fromHex("0000C00300000000")); // 60 MiB
        return stream;
    }();
    ServiceProcess service;
    for (const Case &c : {Case{"not signed in", false, hugeStream(), u"Remote error: 未登录或用户不符"_s},
                          Case{"beyond the account's limit", true, sixtyMegabytes,
                               u"Remote error: 文件大小超过账户的上传上限（50.00MB）"_s}}) {
        ScriptedClient client(service.port());
        client.open();
        if (c.signIn) {
            const std::int64_t checkUser = client.prepare(u"TClientRule.CheckUser"_s);
            ASSERT_TRUE(
                ScriptedClient::resultRow(client.execute(checkUser, checkUserRow(u"secret"_s))).endsWith('\x60'));
        }
        const std::int64_t handle = client.prepare(u"TUpdateRule.UpdateFile"_s);
        client.send(uploadExecute(handle, c.stream));
        EXPECT_EQ(ScriptedClient::errorText(client.readMessage()), c.refusal) << c.name;
        const std::int64_t clock = client.prepare(u"TClientRule.GetCurDateTime"_s);
        EXPECT_FALSE(ScriptedClient::resultRow(client.execute(clock, QByteArray(1, '\xC0'))).isEmpty()) << c.name;
    }
    EXPECT_FALSE(QFile::exists(service.dataPath(u"archives/shop01"_s)));
}

// A peer that never signs in is put out after the sign-in deadline, even
// one that keeps sending a byte now and then; a shop that signed in stays.
TEST(HostilePeer, PutOutWhenTheyDoNotSignInInTime)
{
    ServiceProcess service(u"[Limits]\nSignInDeadline=2000\n"_s);
    ScriptedClient shop(service.port());
    shop.open();
    const std::int64_t checkUser = shop.prepare(u"TClientRule.CheckUser"_s);
    ASSERT_TRUE(ScriptedClient::resultRow(shop.execute(checkUser, checkUserRow(u"secret"_s))).endsWith('\x60'));

    LoopbackPeer silent(2, service.port());
    LoopbackPeer trickling(3, service.port());
    trickling.send(Handshake);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 40 && trickling.connected(); ++i) {
        trickling.send(PublicConnect.mid(i, 1));
        trickling.closedWithin(200);
    }
    EXPECT_FALSE(trickling.connected()) << "still served after " << clock.elapsed() << " ms";
    EXPECT_LT(clock.elapsed(), 6000);
    EXPECT_TRUE(silent.closedWithin(3000));

    const std::int64_t time = shop.prepare(u"TClientRule.GetCurDateTime"_s);
    EXPECT_FALSE(ScriptedClient::resultRow(shop.execute(time, QByteArray(1, '\xC0'))).isEmpty());
}

// One host holds at most 32 connections that have not signed in; the rest
// are closed at once.
TEST(HostilePeer, HoldsFewConnectionsFromOneHost)
{
    ServiceProcess service;
    Peers peers = connectPeers(service.port(), 1, 40);
    int closed = 0;
    for (const auto &peer : peers)
        closed += peer->closedWithin(100) ? 1 : 0;
    EXPECT_EQ(closed, 8);
}

// A key with a line feed in it cannot forge a line of the service's log.
TEST(HostilePeer, CannotForgeALineOfTheLog)
{
    ServiceProcess service;
    ScriptedClient client(service.port());
    client.open();
    const std::int64_t checkUser = client.prepare(u"TClientRule.CheckUser"_s);
    ASSERT_TRUE(ScriptedClient::resultRow(client.execute(checkUser, checkUserRow(u"secret"_s))).endsWith('\x60'));
    const std::int64_t handle = client.prepare(u"TUpdateRule.UpdateFile"_s);
    client.send(uploadExecute(
        handle, DbxVariant::fromByteArray(UploadDelta(u"shop01"_s, u"a.7z"_s, archiveBytes(100'000, 3)).packet())));
    ASSERT_TRUE(client.readRaw().startsWith("{\"more_blob\""));
    client.send("{\"x\\u000Azlkw-backup-service: shop01 uploaded\":[1]}");
    EXPECT_TRUE(client.closedByService());

    const QStringList lines = service.stop().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.front().contains(u"\\nzlkw-backup-service: shop01 uploaded"_s)) << lines.front().toStdString();
}

// Sixteen connections from one host guess at an account's password as fast
// as the service answers: after a few attempts they take turns at growing
// intervals, so the service derives few keys, and a shop from elsewhere
// signs in as ever.
TEST(HostilePeer, GuessingPasswordsIsSlowedDown)
{
    ServiceProcess service;
    service.addAccount(u"shop02"_s, u"another"_s);
    std::atomic<bool> stop{false};
    std::atomic<int> attempts{0};
    std::vector<std::thread> guessers;
    for (int i = 0; i < 16; ++i) {
        guessers.emplace_back([&service, &stop, &attempts] {
            LoopbackPeer peer(2, service.port());
            peer.send(Handshake);
            peer.read(1000);
            peer.send(PublicConnect);
            peer.read(1000);
            peer.send(ScriptedClient::request(
                "prepare",
                {DbxJson(-1), DbxJson(false), DbxJson("DataSnap.ServerMethod"), DbxJson("TClientRule.CheckUser")}));
            const QByteArray prepared = peer.read(1000);
            const qsizetype at = prepared.indexOf("\"handle\":[") + 10;
            const std::int64_t handle = prepared.mid(at, prepared.indexOf(']', at) - at).toLongLong();
            const QByteArray guessRow = checkUserRow(u"guess"_s, u"shop02"_s);
            const QByteArray guess = ScriptedClient::request(
                "execute",
                {DbxJson(DbxJson::Object{{u"handle"_s, DbxJson(DbxJson::Array{DbxJson(handle)})}}),
                 DbxJson(DbxJson::Object{{u"data"_s, DbxJson(DbxJson::Data{guessRow.size(), guessRow})}})});
            bool waiting = false;
            while (!stop && peer.connected()) {
                if (!waiting)
                    peer.send(guess);
                waiting = !peer.read(200).contains("\"result\"");
                attempts += waiting ? 0 : 1;
            }
        });
    }
    QThread::msleep(1000);
    QElapsedTimer signIn;
    signIn.start();
    ScriptedClient shop(service.port());
    shop.open();
    const std::int64_t checkUser = shop.prepare(u"TClientRule.CheckUser"_s);
    EXPECT_TRUE(ScriptedClient::resultRow(shop.execute(checkUser, checkUserRow(u"secret"_s))).endsWith('\x60'));
    const qint64 shopMs = signIn.elapsed();
    QThread::msleep(3000);
    stop = true;
    for (std::thread &guesser : guessers)
        guesser.join();
    // Unchecked, the sixteen get through dozens in these four seconds.
    EXPECT_LE(attempts.load(), 12);
    std::printf("the shop signed in in %lld ms among %d guesses\n", static_cast<long long>(shopMs), attempts.load());
}

// One host signs in again and again, as if to keep the house: each
// account and each address keeps a few connections, the oldest idle ones
// are closed for the new, and every other shop is served as ever.
TEST(HostilePeer, SignedInConnectionsCannotLockTheOtherShopsOut)
{
    struct Case
    {
        const char *name;
        QString serviceIni;
        QStringList accounts; // signed in to by turns
        int signIns;
        int kept;
    };
    for (const Case &c : {Case{"one account", {}, {u"shop01"_s}, 140, 8},
                          Case{"three accounts from one address",
                               u"[Limits]\nSignedInPerAddress=6\n"_s,
                               {u"shop05"_s, u"shop06"_s, u"shop07"_s},
                               12,
                               6}}) {
        ServiceProcess service(c.serviceIni);
        const QStringList others{u"shop02"_s, u"shop03"_s, u"shop04"_s};
        for (const QString &account : others + c.accounts) {
            if (account != u"shop01"_s)
                service.addAccount(account, u"secret"_s);
        }
        Peers peers;
        int signedIn = 0;
        for (int i = 0; i < c.signIns; ++i) {
            peers.push_back(std::make_unique<LoopbackPeer>(2, service.port()));
            const QString &account = c.accounts[i % c.accounts.size()];
            signedIn += peers.back()->connected() && signIn(*peers.back(), account) ? 1 : 0;
        }
        QThread::msleep(500);
        int held = 0;
        for (const auto &peer : peers)
            held += peer->stillOpen() ? 1 : 0;

        int served = 0;
        for (const QString &account : others + c.accounts) {
            try {
                ScriptedClient shop(service.port());
                shop.open();
                const std::int64_t checkUser = shop.prepare(u"TClientRule.CheckUser"_s);
                if (ScriptedClient::resultRow(shop.execute(checkUser, checkUserRow(u"secret"_s, account)))
                        .endsWith('\x60'))
                    ++served;
            } catch (const Exception &) {
            }
        }
        std::printf("%s: %d of %d sign-ins from one host, %d connections held; %d of %d shops served beside it\n",
                    c.name, signedIn, c.signIns, held, served, static_cast<int>((others + c.accounts).size()));
        EXPECT_EQ(served, (others + c.accounts).size()) << c.name;
        EXPECT_LE(held, c.kept) << c.name;
    }
}

// Connections that never sign in, from many addresses, fill every place
// and keep coming. Each newcomer puts out one of them: never a shop that
// has signed in (here in the middle of its upload), which takes none of
// their places, nor a shop on its way in that has passed connect. Both
// go on and have their archives stored; the log counts the connections
// put out instead of giving each a line.
TEST(HostilePeer, AFloodThatNeverSignsInPutsOutItsOwn)
{
    // The flood is held open as long as the test needs it.
    ServiceProcess service(u"[Limits]\nSignInDeadline=600000\n"_s);
    service.addAccount(u"shop02"_s, u"secret"_s);
    const QByteArray archive = archiveBytes(3 * 1024 * 1024, 7);
    const QByteArray stream = DbxVariant::fromByteArray(UploadDelta(u"shop01"_s, u"held.7z"_s, archive).packet());
    ScriptedClient uploading(service.port());
    uploading.open();
    const std::int64_t checkUser = uploading.prepare(u"TClientRule.CheckUser"_s);
    ASSERT_TRUE(ScriptedClient::resultRow(uploading.execute(checkUser, checkUserRow(u"secret"_s))).endsWith('\x60'));
    uploading.send(uploadExecute(uploading.prepare(u"TUpdateRule.UpdateFile"_s), stream));
    QByteArray asked = uploading.readRaw();
    ASSERT_TRUE(asked.startsWith("{\"more_blob\""));

    ScriptedClient arriving(service.port());
    arriving.open();

    // Twice as many as there are places; each is in once it has its answer
    // to the handshake, and the next comes only then.
    constexpr int Places = 128;
    Peers flood;
    int admitted = 0;
    for (int i = 0; i < 2 * Places; ++i) {
        flood.push_back(std::make_unique<LoopbackPeer>(LoopbackPeer::manyAddress(i / 2), service.port()));
        flood.back()->send(Handshake);
        admitted += flood.back()->readUntil(QByteArray(1, '\x06')).startsWith('\x06') ? 1 : 0;
    }
    EXPECT_EQ(admitted, 2 * Places);
    EXPECT_TRUE(flood.front()->closedWithin(10000)) << "the oldest of the flood still holds its place";

    const std::int64_t arrivingCheck = arriving.prepare(u"TClientRule.CheckUser"_s);
    EXPECT_TRUE(ScriptedClient::resultRow(arriving.execute(arrivingCheck, checkUserRow(u"secret"_s, u"shop02"_s)))
                    .endsWith('\x60'))
        << "the shop on its way in was put out";
    qsizetype sent = 30'717;
    while (asked.startsWith("{\"more_blob\"")) {
        const QByteArray piece = stream.mid(sent, 1024 * 1024);
        sent += piece.size();
        uploading.send(DbxJsonWriter::chunk(piece, sent == stream.size()));
        asked = uploading.readRaw();
    }
    EXPECT_EQ(QString::fromLatin1(asked.toHex()), Stored) << "the upload under way was cut off";
    EXPECT_EQ(ShopSession::upload(service.port(), u"arrived.7z"_s, archiveBytes(200'000, 8), u"shop02"_s), Stored);
    flood.clear();

    // Of the flood, all but the places the arriving shop left them were put
    // out: the first in each interval with its line, the others counted in
    // the interval's summary.
    const QStringList lines = service.stop().split(u'\n', Qt::SkipEmptyParts);
    const QRegularExpression summary(
        u"besides the lines above, in \\d+ s: (\\d+) connections that had not signed in closed for newcomers"_s);
    qsizetype ownLines = 0;
    qsizetype summaries = 0;
    qint64 counted = 0;
    for (const QString &line : lines) {
        ownLines += line.contains(u"that has not signed in is closed for a new one"_s) ? 1 : 0;
        if (const QRegularExpressionMatch match = summary.match(line); match.hasMatch()) {
            ++summaries;
            counted += match.captured(1).toLongLong();
        }
    }
    EXPECT_EQ(ownLines + counted, 2 * Places - (Places - 1));
    EXPECT_GE(summaries, 1);
    EXPECT_LE(ownLines, summaries + 1);
    std::printf("%d connections that never signed in: %lld put out, logged in %lld lines of %lld\n", 2 * Places,
                static_cast<long long>(ownLines + counted), static_cast<long long>(ownLines + summaries),
                static_cast<long long>(lines.size()));
}

// An upload whose bytes trickle in is cut off once the time its length
// allows at the floor rate has passed, and its partial file goes with it.
TEST(HostilePeer, ATricklingUploadIsCutOff)
{
    ServiceProcess service(u"[Limits]\nUploadFloorRate=65536\nUploadGrace=1000\n"_s);
    ScriptedClient client(service.port());
    client.open();
    const std::int64_t checkUser = client.prepare(u"TClientRule.CheckUser"_s);
    ASSERT_TRUE(ScriptedClient::resultRow(client.execute(checkUser, checkUserRow(u"secret"_s))).endsWith('\x60'));
    const std::int64_t handle = client.prepare(u"TUpdateRule.UpdateFile"_s);
    // About 2 s allowed: 1 s of grace and 64 KiB at 64 KiB/s.
    const QByteArray stream
        = DbxVariant::fromByteArray(UploadDelta(u"shop01"_s, u"slow.7z"_s, archiveBytes(64 * 1024, 5)).packet());
    client.send(uploadExecute(handle, stream));
    // The partial file has no name: it is held open until stored or dropped.
    const auto partialFiles = [&service] {
        return service.openFilesUnder(service.dataPath(u"archives/shop01"_s))
            + QDir(service.dataPath(u"archives/shop01"_s)).entryList(QDir::Files | QDir::Hidden).size();
    };

    QElapsedTimer clock;
    clock.start();
    bool cutOff = false;
    qsizetype partialWhileAlive = 0;
    for (int chunk = 0; chunk < 60 && !cutOff; ++chunk) {
        try {
            if (!client.readRaw().startsWith("{\"more_blob\""))
                break;
            partialWhileAlive = partialFiles();
            QThread::msleep(250);
            client.send(DbxJsonWriter::chunk(QByteArray(16, 'z'), false));
        } catch (const Exception &) {
            cutOff = true;
        }
    }
    const qint64 alive = clock.elapsed();
    QThread::msleep(200);
    std::printf("a trickling upload stayed alive %lld ms (%s); partial files: %lld while alive, %lld after\n",
                static_cast<long long>(alive), cutOff ? "cut off" : "still served",
                static_cast<long long>(partialWhileAlive), static_cast<long long>(partialFiles()));
    EXPECT_TRUE(cutOff);
    EXPECT_EQ(partialFiles(), 0);
    EXPECT_EQ(ShopSession::upload(service.port(), u"after.7z"_s, archiveBytes(100'000, 6)), Stored);
}

// The password digests, the published addresses and the archives are
// the service account's alone.
TEST(HostilePeer, FindsTheServicesDataClosed)
{
    ServiceProcess service;
    ASSERT_EQ(ShopSession::upload(service.port(), u"a.7z"_s, archiveBytes(100'000, 4)), Stored);
    const auto mode = [&service](const QString &name) {
        return QFile::permissions(service.dataPath(name)) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    };
    const QFileDevice::Permissions folder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFileDevice::Permissions file = QFile::ReadOwner | QFile::WriteOwner;
    EXPECT_EQ(mode({}), folder);
    EXPECT_EQ(mode(u"service.db"_s), file);
    EXPECT_EQ(mode(u"archives"_s), folder);
    EXPECT_EQ(mode(u"archives/shop01"_s), folder);
    EXPECT_EQ(mode(u"archives/shop01/a.7z"_s), file);
}

} // namespace
