// The real service's web side under attack from 127.0.0.x while the shops
// use it from 127.0.0.1: downloads that stop being read, connections that
// say nothing, guessed passwords. The service must keep its memory and
// serve the shops.
#include "standin/HttpTestClient.h"
#include "standin/LoopbackPeer.h"
#include "standin/ServiceProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A loopback peer that speaks HTTP.
class WebPeer : public LoopbackPeer
{
public:
    using LoopbackPeer::LoopbackPeer;

    void get(const QByteArray &target) { send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"); }

    // Everything until the service closes the connection, or until the
    // time has passed or the test says stop.
    HttpTestClient::Reply reply(int milliseconds = 30000, const std::atomic<bool> &stop = std::atomic<bool>{false})
    {
        QByteArray response;
        QElapsedTimer clock;
        clock.start();
        while (connected() && clock.elapsed() < milliseconds && !stop) {
            socket().waitForReadyRead(100);
            response += socket().readAll();
        }
        return HttpTestClient::parse(response + socket().readAll());
    }
};

using WebPeers = std::vector<std::unique_ptr<WebPeer>>;

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

void writeDownload(const ServiceProcess &service, const QString &name, const QByteArray &content)
{
    QFile file(service.dataPath(u"down/"_s + name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
}

QString callerAddressOf(const HttpTestClient::Reply &reply)
{
    const qsizetype start = reply.body.indexOf("<body>") + 6;
    return QString::fromUtf8(reply.body.mid(start, reply.body.indexOf("</body>") - start));
}

// Downloads whose clients stop reading cost the service no more than a
// little buffer each: the file is read only as fast as the client takes
// it. A client that reads slowly still gets the file whole.
TEST(WebPeer, StalledDownloadsAreNotHeldInMemory)
{
    ServiceProcess service({}, ServiceProcess::Web::On);
    const QByteArray large = randomBytes(28 * 1024 * 1024, 20261214);
    writeDownload(service, u"large.bin"_s, large);
    const std::int64_t before = service.peakResidentKiB();

    WebPeers stalled;
    for (int i = 0; i < 8; ++i) {
        stalled.push_back(std::make_unique<WebPeer>(2, service.httpPort()));
        stalled.back()->socket().setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 16 * 1024);
        stalled.back()->get("/down/large.bin");
    }
    WebPeer slow(1, service.httpPort());
    slow.send("GET /down/large.bin HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=0-99\r\n\r\n");
    QThread::msleep(2000);
    const std::int64_t grown = service.peakResidentKiB() - before;
    if (ServiceProcess::MemoryTells) {
        EXPECT_LT(grown, 32 * 1024) << "KiB grown for 8 stalled downloads of 28 MiB";
    }
    std::printf("8 stalled downloads of 28 MiB: the service grew by %lld KiB\n", static_cast<long long>(grown));

    // A range is not served: the whole file comes, as ever.
    const HttpTestClient::Reply reply = slow.reply();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.fields.value("content-length"), QByteArray::number(large.size()));
    EXPECT_EQ(reply.fields.value("content-type"), "application/octet-stream"_ba);
    EXPECT_EQ(reply.fields.value("connection"), "close"_ba);
    EXPECT_EQ(reply.body.size(), large.size());
    EXPECT_TRUE(reply.body == large);
    stalled.clear();
    const HttpTestClient::Reply head = HttpTestClient::request(service.httpPort(), "HEAD", "/down/large.bin");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.fields.value("content-length"), QByteArray::number(large.size()));
    EXPECT_TRUE(head.body.isEmpty());
}

// Silent connections from one address hold only a few places; the rest are
// refused and logged, so that the shops are still served. When other
// addresses fill the places too, a newcomer gets in by putting out the
// oldest silent connection of the address that holds the most.
TEST(WebPeer, OneAddressCannotHoldEveryPlace)
{
    ServiceProcess service({}, ServiceProcess::Web::On);
    WebPeers silent;
    for (int i = 0; i < 70; ++i)
        silent.push_back(std::make_unique<WebPeer>(2, service.httpPort()));
    int served = 0;
    for (int i = 0; i < 5; ++i) {
        const HttpTestClient::Reply reply = HttpTestClient::request(service.httpPort(), "GET", "/GetIP.asp");
        served += reply.status == 200 && callerAddressOf(reply) == u"127.0.0.1"_s ? 1 : 0;
    }
    const auto refused
        = std::count_if(silent.begin(), silent.end(), [](const auto &peer) { return peer->closedWithin(50); });
    std::printf("one address with 70 silent connections: %d of 5 clients served, %d of its connections refused\n",
                served, static_cast<int>(refused));
    EXPECT_EQ(served, 5);
    silent.clear();
    QThread::msleep(500);

    // Every place taken, by four addresses alike.
    for (int host = 2; host < 6; ++host) {
        for (int i = 0; i < 16; ++i)
            silent.push_back(std::make_unique<WebPeer>(host, service.httpPort()));
    }
    // Time for the service to accept them all, in order.
    QThread::msleep(500);
    const HttpTestClient::Reply reply = HttpTestClient::request(service.httpPort(), "GET", "/GetIP.asp");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(callerAddressOf(reply), u"127.0.0.1"_s);
    EXPECT_TRUE(silent.front()->closedWithin(3000)) << "the oldest silent connection is still open";
    const QString log = service.stop();
    EXPECT_TRUE(log.contains(u"too many web connections from 127.0.0.2; one refused"_s)) << log.toStdString();
}

// Guessers at an account's password from two addresses, fifteen
// connections each, as fast as the service answers: past a few attempts
// each address's take turns at growing intervals, and the shop is served
// meanwhile, its caller address at once.
TEST(WebPeer, GuessingAddressPasswordsIsSlowedDown)
{
    ServiceProcess service({}, ServiceProcess::Web::On);
    const quint16 port = service.httpPort();
    const QByteArray shop = "/get.asp?ClientID=shop01&Password=secret";
    ASSERT_EQ(
        HttpTestClient::request(port, "GET", "/update.asp?ClientID=shop01&Password=secret&File=%3A%2Fdata.fdb").status,
        200);
    const auto callerAddressMs = [port] {
        std::vector<qint64> times;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer clock;
            clock.start();
            EXPECT_EQ(callerAddressOf(HttpTestClient::request(port, "GET", "/GetIP.asp")), u"127.0.0.1"_s);
            times.push_back(clock.elapsed());
        }
        std::sort(times.begin(), times.end());
        return times;
    };
    const std::vector<qint64> quiet = callerAddressMs();

    std::atomic<bool> stop{false};
    std::atomic<int> attempts{0};
    std::vector<std::thread> guessers;
    for (int i = 0; i < 30; ++i) {
        guessers.emplace_back([port, i, &stop, &attempts] {
            for (int guess = 0; !stop; ++guess) {
                WebPeer peer(2 + i % 2, port);
                peer.get("/get.asp?ClientID=shop01&Password=guess" + QByteArray::number(i * 1000 + guess));
                attempts += peer.reply(30000, stop).status == 200 ? 1 : 0;
            }
        });
    }
    QThread::msleep(1000);
    const std::vector<qint64> attacked = callerAddressMs();
    const HttpTestClient::Reply answer = HttpTestClient::request(port, "GET", shop);
    EXPECT_TRUE(answer.body.contains("127.0.0.1:/data.fdb")) << answer.body.toStdString();
    QThread::msleep(2000);
    stop = true;
    const int answered = attempts.load();
    for (std::thread &guesser : guessers)
        guesser.join();
    // Unchecked, the thirty get through hundreds in these seconds; checked,
    // each address gets a few free attempts and then a turn or two.
    EXPECT_LE(answered, 30);
    std::printf("GetIP.asp in ms, median/max: %lld/%lld quiet, %lld/%lld among 30 guessers; %d guesses answered\n",
                static_cast<long long>(quiet[2]), static_cast<long long>(quiet.back()),
                static_cast<long long>(attacked[2]), static_cast<long long>(attacked.back()), answered);
}

// A guess waiting for its turn holds up no one, not even its own address.
TEST(WebPeer, AWaitingGuessHoldsUpNobody)
{
    ServiceProcess service({}, ServiceProcess::Web::On);
    const quint16 port = service.httpPort();
    // Past eight failures the next turn is seconds away.
    for (int i = 0; i < 8; ++i) {
        WebPeer guess(2, port);
        guess.get("/get.asp?ClientID=shop01&Password=guess" + QByteArray::number(i));
        ASSERT_EQ(guess.reply().status, 200);
    }
    WebPeer waiting(2, port);
    waiting.get("/get.asp?ClientID=shop01&Password=guess8");
    WebPeer caller(2, port);
    caller.get("/GetIP.asp");
    EXPECT_EQ(callerAddressOf(caller.reply()), u"127.0.0.2"_s);
    waiting.socket().waitForReadyRead(0);
    EXPECT_TRUE(waiting.connected() && waiting.socket().bytesAvailable() == 0)
        << "the guess was answered before the caller's address";
    EXPECT_EQ(waiting.reply().status, 200);
}

} // namespace
