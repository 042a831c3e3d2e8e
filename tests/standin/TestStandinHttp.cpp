#include "http/HttpGate.h"
#include "http/HttpServer.h"

#include "standin/HttpTestClient.h"
#include "standin/LoopbackPeer.h"
#include "standin/StandinFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The in-process web side over TCP on 127.0.0.1, with a data directory
// that has download files and, next to them, things that must never be
// served.
class StandinHttp : public ::testing::Test
{
protected:
    StandinHttp()
    {
        for (int i = 0; i < 1024; ++i)
            everyByte.append(static_cast<char>(i % 256));
        QRandomGenerator random(20261211);
        large.resize(5 * 1024 * 1024);
        random.fillRange(reinterpret_cast<quint32 *>(large.data()), large.size() / 4);

        data.directory.writeBytes(u"service.db"_s, Secret);
        data.directory.writeBytes(u"down/setup.exe"_s, everyByte);
        data.directory.writeBytes(u"down/big.bin"_s, large);
        data.directory.writeBytes(u"down/empty.dat"_s, {});
        data.directory.writeBytes(u"down/更新 包.rar"_s, everyByte);
        data.directory.writeBytes(u"down/a/b"_s, Secret);
        data.directory.writeBytes(u"down/sub/inner.bin"_s, Secret);
        QFile::link(data.directory.filePath(u"service.db"_s), data.directory.filePath(u"down/escape.bin"_s));
    }

    void start(std::chrono::milliseconds requestTimeout = HttpServer::DefaultRequestTimeout)
    {
        server = std::make_unique<HttpServer>(data.context.config, data.clock, requestTimeout);
        server->start(QHostAddress::LocalHost, 0);
    }

    quint16 port() const { return server->port(); }

    static inline const QByteArray Secret = "not for download";

    StandinFixture data;
    QByteArray everyByte;
    QByteArray large;
    std::unique_ptr<HttpServer> server;
};

TEST_F(StandinHttp, ServesDownloadFilesByteExact)
{
    start();
    const struct
    {
        QByteArray target;
        QByteArray content;
    } cases[] = {
        {"/down/setup.exe", everyByte},
        {"/down/big.bin", large},
        {"/down/empty.dat", {}},
        // "更新 包.rar" in UTF-8, as browsers encode it.
        {"/down/%E6%9B%B4%E6%96%B0%20%E5%8C%85.rar", everyByte},
        // Paths compare as on the vendor's Windows server; a query is no part of the name.
        {"/DOWN/setup.exe?v=3.0.0.19", everyByte},
    };
    for (const auto &c : cases) {
        for (const QByteArray method : {"GET", "HEAD"}) {
            SCOPED_TRACE(QByteArray(method + ' ' + c.target).toStdString());
            const HttpTestClient::Reply reply = HttpTestClient::request(port(), method, c.target);
            EXPECT_EQ(reply.status, 200);
            EXPECT_EQ(reply.fields.value("content-type"), "application/octet-stream"_ba);
            EXPECT_EQ(reply.fields.value("content-length"), QByteArray::number(c.content.size()));
            EXPECT_EQ(reply.fields.value("connection"), "close"_ba);
            EXPECT_FALSE(reply.fields.value("date").isEmpty());
            EXPECT_TRUE(reply.body == (method == "GET" ? c.content : QByteArray()));
        }
    }
}

// A request sent behind another on the same connection is not answered:
// the answer would land in the middle of the download.
TEST_F(StandinHttp, AnswersOnlyTheFirstRequestOfAConnection)
{
    start();
    const HttpTestClient::Reply reply = HttpTestClient::exchange(
        port(),
        "GET /down/big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nGET /GetIP.asp HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body.size(), large.size());
    EXPECT_TRUE(reply.body == large);
}

// Whatever the spelling, nothing outside DIR/down/ and nothing but a plain
// file in it is served; the service answers as if it did not exist.
TEST_F(StandinHttp, AnswersNotFoundForAnythingElse)
{
    start();
    for (const QByteArray target : {
             "/down/missing.bin",
             "/down/../service.db",
             "/down/%2e%2e%2fservice.db",
             "/down/%2E%2E/service.db",
             "/down/..%5cservice.db",
             "/down/..",
             "/down/%2e%2e",
             "/down/a%2fb",
             "/down/a/b",
             "/down/sub",
             "/down/escape.bin",
             "/down/setup.exe%00.txt",
             "/down/%ff%fe.bin",
             "/down/",
             "/down",
             "/service.db",
             "/",
             "/default.asp",
         }) {
        for (const QByteArray method : {"GET", "HEAD"}) {
            SCOPED_TRACE(QByteArray(method + ' ' + target).toStdString());
            const HttpTestClient::Reply reply = HttpTestClient::request(port(), method, target);
            EXPECT_EQ(reply.status, 404);
            EXPECT_EQ(reply.fields.value("connection"), "close"_ba);
            EXPECT_EQ(reply.fields.value("content-length"), "14"_ba);
            EXPECT_EQ(reply.body, method == "GET" ? QByteArray("404 Not Found\n") : QByteArray());
        }
    }
}

TEST_F(StandinHttp, RefusesMalformedAndUnsupportedRequests)
{
    start();
    const struct
    {
        QByteArray request;
        int status;
    } cases[] = {
        {"GARBAGE\r\n\r\n", 400},
        {"GET down/setup.exe HTTP/1.1\r\n\r\n", 400},
        {"GET http://127.0.0.1/down/setup.exe HTTP/1.1\r\n\r\n", 400},
        {"GET /down/setup.exe HTTP/2.0\r\n\r\n", 400},
        {"GET /down/setup.exe  HTTP/1.1\r\n\r\n", 400},
        {"GET /down/setup.exe HTTP/1.1\r\nHost : 127.0.0.1\r\n\r\n", 400},
        {"GET /down/setup.exe HTTP/1.1\r\nX-Note: a\r\n folded\r\n\r\n", 400},
        {"GET /down/setup.exe HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
        {"GET /down/setup.exe HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\nx", 400},
        {"GET /down/setup.exe HTTP/1.1\r\nX-Filler: " + QByteArray(9000, 'a') + "\r\n\r\n", 431},
        {"POST /down/setup.exe HTTP/1.1\r\nContent-Length: 100000\r\n\r\n", 413},
        {"POST /down/setup.exe HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 501},
        {"POST /down/setup.exe HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 405},
        {"DELETE /down/setup.exe HTTP/1.1\r\n\r\n", 405},
        {"POST /default.asp HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 404},
        {"POST /update.asp HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 405},
        // Every reader of the request must read the same target in it.
        {"GET /down/%zzsetup.exe HTTP/1.1\r\n\r\n", 400},
        {"GET /get.asp?ClientID=% HTTP/1.1\r\n\r\n", 400},
        {"GET /down/setup.exe#top HTTP/1.1\r\n\r\n", 400},
        {"PROPFIND /down/setup.exe HTTP/1.1\r\n\r\n", 501},
        {"GET /down/setup.exe HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n",
         501},
        {"OPTIONS /down/setup.exe HTTP/1.1\r\n\r\n", 405},
        // Bare line ends and HTTP/1.0 are still understood.
        {"GET /down/setup.exe HTTP/1.0\n\n", 200},
        {"GET /down/setup.exe HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 200},
        // What curl sends when asked for HTTP/2 over plain HTTP.
        {"GET /down/setup.exe HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade, HTTP2-Settings\r\n"
         "Upgrade: h2c\r\nHTTP2-Settings: AAMAAABkAAQCAAAAAAIAAAAA\r\n\r\n",
         200},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.request.left(60).toStdString());
        const HttpTestClient::Reply reply = HttpTestClient::exchange(port(), c.request);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.fields.value("connection"), "close"_ba);
        EXPECT_EQ(reply.fields.value("content-length"), QByteArray::number(reply.body.size()));
        EXPECT_EQ(reply.fields.value("allow"), c.status == 405 ? "GET, HEAD"_ba : ""_ba);
    }
}

// A client that connects and says nothing, or stops in the middle of its
// request, holds only its own connection: others are served meanwhile,
// and the service gives up on it once the request time-out has passed.
TEST_F(StandinHttp, StalledClientsBlockNobody)
{
    start(2000ms);
    QElapsedTimer elapsed;
    elapsed.start();
    QTcpSocket silent;
    QTcpSocket partial;
    for (QTcpSocket *socket : {&silent, &partial}) {
        socket->connectToHost(u"127.0.0.1"_s, port());
        ASSERT_TRUE(socket->waitForConnected(10000));
    }
    partial.write("GET /down/setup.exe HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    ASSERT_TRUE(partial.waitForBytesWritten(10000));

    for (int i = 0; i < 3; ++i) {
        const HttpTestClient::Reply reply = HttpTestClient::request(port(), "GET", "/down/setup.exe");
        EXPECT_EQ(reply.status, 200);
        EXPECT_TRUE(reply.body == everyByte);
    }
    ASSERT_LT(elapsed.elapsed(), 2000) << "the stalled clients were dropped before the others were served";
    EXPECT_EQ(silent.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(partial.state(), QAbstractSocket::ConnectedState);

    for (QTcpSocket *socket : {&silent, &partial}) {
        while (socket->state() == QAbstractSocket::ConnectedState && elapsed.elapsed() < 10000)
            socket->waitForReadyRead(100);
        EXPECT_NE(socket->state(), QAbstractSocket::ConnectedState);
    }
    EXPECT_GE(elapsed.elapsed(), 1900);
    EXPECT_EQ(silent.readAll(), QByteArray());
    EXPECT_EQ(HttpTestClient::parse(partial.readAll()).status, 408);
}

// However a connection ends, it frees its place. When silent clients
// from several addresses fill every place, one more from such an address
// is turned away at once, a client from elsewhere takes the place of the
// oldest silent one, and new clients get in again as soon as the silent
// ones time out.
TEST_F(StandinHttp, KeepsAtMostItsConnectionLimitAndFreesEveryPlace)
{
    start(2000ms);
    for (int i = 0; i < HttpGate::MaxConnections + 8; ++i) {
        EXPECT_EQ(HttpTestClient::request(port(), "GET", "/down/setup.exe").status, 200);
        EXPECT_EQ(HttpTestClient::exchange(port(), "GARBAGE\r\n\r\n").status, 400);
    }

    const auto connectFrom = [this](int host) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->bind(QHostAddress(u"127.0.0.%1"_s.arg(host)), 0);
        socket->connectToHost(u"127.0.0.1"_s, port());
        EXPECT_TRUE(socket->waitForConnected(10000));
        return socket;
    };
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    for (int i = 0; i < HttpGate::MaxConnections; ++i)
        silent.push_back(connectFrom(2 + i / HttpGate::MaxPerAddress));
    QElapsedTimer elapsed;
    elapsed.start();
    const std::unique_ptr<QTcpSocket> extra = connectFrom(2);
    extra->write("GET /down/setup.exe HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    while (extra->state() == QAbstractSocket::ConnectedState && elapsed.elapsed() < 10000)
        extra->waitForReadyRead(100);
    EXPECT_LT(elapsed.elapsed(), 1500) << "the extra client waited for a place instead of being turned away";
    EXPECT_EQ(extra->readAll(), QByteArray());
    EXPECT_EQ(HttpTestClient::request(port(), "GET", "/down/setup.exe").status, 200);
    silent.front()->waitForReadyRead(3000);
    EXPECT_NE(silent.front()->state(), QAbstractSocket::ConnectedState) << "the oldest silent client kept its place";

    while (elapsed.elapsed() < 10000 && silent.back()->state() == QAbstractSocket::ConnectedState)
        silent.back()->waitForReadyRead(100);
    const HttpTestClient::Reply reply = HttpTestClient::request(port(), "GET", "/down/setup.exe");
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body == everyByte);
}

// Clients that hold every place with downloads they hardly read, from
// four addresses and then from ever new ones, as many as are put out:
// each caller of the address service still gets its answer, by putting
// out the one that has taken least of its answer, while a download read
// at full speed keeps its place and comes whole.
TEST_F(StandinHttp, SlowReadersArePutOutFirst)
{
    start();
    const auto download = [this](const QHostAddress &from, int receiveBuffer) {
        auto peer = std::make_unique<LoopbackPeer>(from, port(), receiveBuffer);
        peer->send("GET /down/big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        return peer;
    };
    // Until the service closes the connection.
    const auto readAll = [](LoopbackPeer &peer) {
        QByteArray got;
        while (peer.connected() || peer.socket().bytesAvailable() > 0) {
            peer.socket().waitForReadyRead(100);
            got += peer.socket().readAll();
        }
        return got;
    };
    const std::unique_ptr<LoopbackPeer> fast = download(QHostAddress::LocalHost, 0);
    QByteArray fastGot;
    while (fastGot.size() < 1024 * 1024 && fast->connected()) {
        fast->socket().waitForReadyRead(100);
        fastGot += fast->socket().readAll();
    }
    ASSERT_GE(fastGot.size(), 1024 * 1024);

    constexpr int Tiny = 1024;
    std::vector<std::unique_ptr<LoopbackPeer>> slow;
    // Answered once the first bytes of the file are on their way.
    const auto addSlow = [&](const QHostAddress &from) {
        slow.push_back(download(from, Tiny));
        EXPECT_TRUE(slow.back()->socket().waitForReadyRead(10000)) << "a slow reader was not answered";
    };
    for (int i = 0; i < HttpGate::MaxConnections - 1; ++i)
        addSlow(QHostAddress(u"127.0.1.%1"_s.arg(1 + i / HttpGate::MaxPerAddress)));

    constexpr int Callers = 74;
    int answered = 0;
    for (int i = 0; i < Callers; ++i) {
        LoopbackPeer caller(6, port());
        caller.send("GET /GetIP.asp HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        const HttpTestClient::Reply reply = HttpTestClient::parse(readAll(caller));
        answered += reply.status == 200 && reply.body.contains("127.0.0.6") ? 1 : 0;
        addSlow(LoopbackPeer::manyAddress(i));
    }
    EXPECT_EQ(answered, Callers);

    fastGot += readAll(*fast);
    const HttpTestClient::Reply whole = HttpTestClient::parse(fastGot);
    EXPECT_EQ(whole.status, 200);
    EXPECT_TRUE(whole.body == large) << "the download read at full speed was cut off";
    const auto closed = std::count_if(slow.begin(), slow.end(), [](const auto &peer) {
        // With its buffer full the socket would not see the reset.
        peer->socket().setReadBufferSize(0);
        return !peer->stillOpen();
    });
    std::printf("%d callers of 64 places held by slow readers: %d answered, %d slow readers put out\n", Callers,
                answered, static_cast<int>(closed));
}

TEST_F(StandinHttp, StopEndsOpenConnections)
{
    start();
    QTcpSocket silent;
    silent.connectToHost(u"127.0.0.1"_s, port());
    ASSERT_TRUE(silent.waitForConnected(10000));
    // Give the service the moment to accept it.
    EXPECT_EQ(HttpTestClient::request(port(), "GET", "/down/empty.dat").status, 200);
    QElapsedTimer elapsed;
    elapsed.start();
    server->stop();
    EXPECT_LT(elapsed.elapsed(), 3000);
    while (silent.state() == QAbstractSocket::ConnectedState && elapsed.elapsed() < 5000)
        silent.waitForReadyRead(100);
    EXPECT_NE(silent.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(silent.readAll(), QByteArray());
}

} // namespace
