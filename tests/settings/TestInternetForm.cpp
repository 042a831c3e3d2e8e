#include "common/Exception.h"

#include "settings/http/HttpFetch.h"
#include "settings/http/TInternetForm.h"

#include "support/HostDirectory.h"
#include "support/RefusingPort.h"
#include "support/TestWebServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString DownloadFailed = u"下载数据出错!"_s;
// More than any file the tests fetch whole.
constexpr qint64 MaxBytes = 4 * 1024 * 1024;

QByteArray sampleBody(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 256) % 256);
    return bytes;
}

// The field of a request head, by its exact name.
QByteArray field(const QByteArray &head, const QByteArray &name)
{
    for (const QByteArray &line : head.split('\n')) {
        if (line.startsWith(QByteArray(name + ": ")))
            return line.mid(name.size() + 2).trimmed();
    }
    return {};
}

QStringList entries(const QString &directory)
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The body goes on as it arrives, never held whole: here half of it comes
// and the site falls silent, and that half has gone on before the fetch
// gives up.
TEST(InternetForm, HandsTheBodyOnAsItArrives)
{
    constexpr qint64 Half = 2 * 1024 * 1024;
    const QByteArray half = sampleBody(Half);
    const TestWebServer site([&half](const QByteArray &) {
        return TestWebServer::Response{
            "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(2 * Half) + "\r\n\r\n" + half, false};
    });
    QByteArray received;
    int pieces = 0;
    HttpFetch fetch(500ms, 10s);
    try {
        fetch.get(site.url(u"/down/zlkw.exe"_s), MaxBytes, [&](const QByteArray &piece) {
            received += piece;
            ++pieces;
        });
        ADD_FAILURE() << "a body cut short was taken as whole";
    } catch (const HttpFetchError &error) {
        EXPECT_EQ(error.kind(), HttpFetchError::Kind::Lost);
    }
    EXPECT_TRUE(received == half);
    EXPECT_GT(pieces, 1);
}

// A sink that refuses a piece (a full disk) breaks the transfer off at
// once, and its error, not the network's, comes out.
TEST(InternetForm, StopsAtTheFirstPieceItsSinkRefuses)
{
    constexpr qint64 Flood = 128 * 1024 * 1024;
    const TestWebServer site([](const QByteArray &) { return TestWebServer::flooding(Flood); });
    HttpFetch fetch(5s, 30s);
    try {
        fetch.get(site.url(u"/down/zlkw.exe"_s), Flood, [](const QByteArray &) { throw Exception(u"磁盘已满"_s); });
        ADD_FAILURE() << "the refusal was lost";
    } catch (const HttpFetchError &error) {
        ADD_FAILURE() << error.message().toStdString();
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), u"磁盘已满"_s);
    }
    EXPECT_LT(site.bytesSent(), Flood / 4);
}

// The request carries the original client's headers, and the body lands
// on disk as sent, replacing an older file.
TEST(InternetForm, FetchesTheFileByteExact)
{
    for (const qsizetype size : {0, 256, 3 * 1024 * 1024}) {
        SCOPED_TRACE(size);
        const QByteArray body = sampleBody(size);
        const TestWebServer site([&body](const QByteArray &) { return TestWebServer::ok(body); });
        const HostDirectory dir;
        dir.writeBytes(u"update/zlkw.exe"_s, "an older download");

        QString message = u"stale"_s;
        EXPECT_TRUE(TInternetForm(5s).GetHttpFile(dir.filePath(u"update/zlkw.exe"_s), site.url(u"/down/zlkw.exe"_s),
                                                  message, MaxBytes));
        EXPECT_EQ(message, QString());
        EXPECT_TRUE(dir.read(u"update/zlkw.exe"_s) == body);
        EXPECT_EQ(entries(dir.filePath(u"update"_s)), QStringList{u"zlkw.exe"_s});
        ASSERT_EQ(site.requests().size(), 1);
        const QByteArray head = site.requests().front();
        EXPECT_TRUE(head.startsWith("GET /down/zlkw.exe HTTP/1.1\r\n")) << head.toStdString();
        EXPECT_EQ(field(head, "Accept"), "text/html, */*"_ba);
        EXPECT_EQ(field(head, "User-Agent"), "Mozilla/3.0 (compatible; Indy Library)"_ba);
        EXPECT_EQ(field(head, "Host"), QByteArray("127.0.0.1:" + QByteArray::number(site.port())));
    }
}

// The time-out bounds silence, not the whole transfer: a slow site that
// keeps sending is waited for, within the deadline.
TEST(InternetForm, WaitsForASlowSiteThatKeepsSending)
{
    const QByteArray body = sampleBody(80'000);
    const TestWebServer site([&body](const QByteArray &) {
        TestWebServer::Response response = TestWebServer::ok(body);
        response.trickle = 150ms;
        return response;
    });
    const HostDirectory dir;
    QElapsedTimer elapsed;
    elapsed.start();
    QString message;
    EXPECT_TRUE(TInternetForm(500ms).GetHttpFile(dir.filePath(u"zlkw.exe"_s), site.url(u"/down/zlkw.exe"_s), message,
                                                 MaxBytes));
    EXPECT_GE(elapsed.elapsed(), 1000);
    EXPECT_TRUE(dir.read(u"zlkw.exe"_s) == body);
}

// The vendor's site is reached directly even when the application has a
// proxy. Qt never sends loopback addresses through a proxy, so the site is
// addressed as 0.0.0.0 here, which Linux delivers to 127.0.0.1 as well.
TEST(InternetForm, IgnoresTheApplicationProxy)
{
    const TestWebServer site([](const QByteArray &) { return TestWebServer::ok("payload"); });
    // It would answer every request with an error.
    const TestWebServer proxy([](const QByteArray &) { return TestWebServer::status("502 Bad Gateway"); });
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, proxy.port()));
    const HostDirectory dir;
    QString message;
    const bool fetched = TInternetForm(5s).GetHttpFile(
        dir.filePath(u"zlkw.exe"_s), u"http://0.0.0.0:"_s + QString::number(site.port()) + u"/down/zlkw.exe"_s, message,
        MaxBytes);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    EXPECT_TRUE(fetched);
    EXPECT_EQ(dir.read(u"zlkw.exe"_s), "payload"_ba);
    EXPECT_EQ(site.requests().size(), 1);
    EXPECT_EQ(proxy.requests(), QByteArrayList());
}

// The file appears only after a pause once the answer is in, and the call
// returns only after a second pause; events keep flowing all the while.
TEST(InternetForm, PausesAroundTheWriteWithEventsFlowing)
{
    const TestWebServer site([](const QByteArray &) { return TestWebServer::ok("payload"); });
    const HostDirectory dir;
    const QString target = dir.filePath(u"zlkw.exe"_s);

    QElapsedTimer elapsed;
    elapsed.start();
    int ticks = 0;
    qint64 firstSeen = -1;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        ++ticks;
        if (firstSeen < 0 && QFileInfo::exists(target))
            firstSeen = elapsed.elapsed();
    });
    sampler.start(10ms);
    QString message;
    EXPECT_TRUE(TInternetForm(5s).GetHttpFile(target, site.url(u"/down/zlkw.exe"_s), message, MaxBytes));
    const qint64 total = elapsed.elapsed();

    EXPECT_GE(firstSeen, 290);
    EXPECT_GE(total - firstSeen, 250);
    EXPECT_GE(ticks, 20);
}

// Whatever goes wrong, the caller gets the one message and finds the
// target as it was: missing, or with the older file. An answer larger than
// expected is broken off at once, not read to its end.
TEST(InternetForm, FailedFetchesLeaveNoFile)
{
    constexpr qint64 Expected = 64 * 1024;
    constexpr qint64 Flood = 128 * 1024 * 1024;
    const TestWebServer notFound([](const QByteArray &) { return TestWebServer::status("404 Not Found"); });
    const TestWebServer serverError(
        [](const QByteArray &) { return TestWebServer::status("500 Internal Server Error"); });
    const TestWebServer choices([](const QByteArray &) {
        return TestWebServer::Response{
            "HTTP/1.1 300 Multiple Choices\r\nContent-Length: 6\r\nConnection: close\r\n\r\nchoose"};
    });
    const TestWebServer silent([](const QByteArray &) { return TestWebServer::Response{{}, false}; });
    const TestWebServer stalling([](const QByteArray &) {
        return TestWebServer::Response{"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nonly a part", false};
    });
    const TestWebServer cutShort([](const QByteArray &) {
        return TestWebServer::Response{
            "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\nonly a part"};
    });
    const TestWebServer elsewhere([](const QByteArray &) { return TestWebServer::ok("wrong site"); });
    const TestWebServer redirecting([&elsewhere](const QByteArray &) {
        return TestWebServer::status("302 Found", "Location: " + elsewhere.url(u"/down/zlkw.exe"_s).toUtf8() + "\r\n");
    });
    const TestWebServer flooding([](const QByteArray &) { return TestWebServer::flooding(Flood); });
    const TestWebServer oversized([](const QByteArray &) { return TestWebServer::ok(sampleBody(Expected + 1)); });
    const TestWebServer trickling([](const QByteArray &) {
        TestWebServer::Response response = TestWebServer::ok(sampleBody(800));
        response.trickle = 400ms;
        return response;
    });
    const struct
    {
        const char *what;
        QString url;
        bool endsByTimeOut;
    } cases[] = {
        {"not found", notFound.url(u"/down/zlkw.exe"_s), false},
        {"server error", serverError.url(u"/down/zlkw.exe"_s), false},
        {"refused", u"http://127.0.0.1:"_s + QString::number(refusingPort()) + u"/down/zlkw.exe"_s, false},
        {"never answers", silent.url(u"/down/zlkw.exe"_s), true},
        {"falls silent in the body", stalling.url(u"/down/zlkw.exe"_s), true},
        {"body cut short", cutShort.url(u"/down/zlkw.exe"_s), false},
        {"redirect to another site", redirecting.url(u"/down/zlkw.exe"_s), false},
        {"no file but a choice", choices.url(u"/down/zlkw.exe"_s), false},
        {"no http address", u"ftp://127.0.0.1/down/zlkw.exe"_s, false},
        {"an answer without end", flooding.url(u"/down/zlkw.exe"_s), false},
        {"an answer larger than expected", oversized.url(u"/down/zlkw.exe"_s), false},
        {"keeps sending past the deadline", trickling.url(u"/down/zlkw.exe"_s), true},
    };
    for (const auto &c : cases) {
        for (const bool hadFile : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (hadFile ? ", older file present" : ""));
            const HostDirectory dir;
            if (hadFile)
                dir.writeBytes(u"zlkw.exe"_s, "an older download");
            QElapsedTimer elapsed;
            elapsed.start();
            QString message;
            EXPECT_FALSE(
                TInternetForm(500ms, 1500ms).GetHttpFile(dir.filePath(u"zlkw.exe"_s), c.url, message, Expected));
            EXPECT_LT(elapsed.elapsed(), 5000);
            if (c.endsByTimeOut) {
                EXPECT_GE(elapsed.elapsed(), 450);
            }
            EXPECT_EQ(message, DownloadFailed);
            EXPECT_EQ(entries(dir.path()), hadFile ? QStringList{u"zlkw.exe"_s} : QStringList());
            EXPECT_EQ(dir.read(u"zlkw.exe"_s), hadFile ? "an older download"_ba : QByteArray());
        }
    }
    EXPECT_EQ(elsewhere.requests(), QByteArrayList());
    EXPECT_LT(flooding.bytesSent(), Flood / 4);
}

// The answer is fine but cannot be stored: the target's folder is missing,
// is a file, or takes no new files; or the target is a folder itself.
TEST(InternetForm, UnwritableTargetsFail)
{
    const TestWebServer site([](const QByteArray &) { return TestWebServer::ok("payload"); });
    const HostDirectory dir;
    dir.writeBytes(u"plain.txt"_s, "a file");
    QDir(dir.path()).mkpath(u"zlkw.exe"_s);
    QDir(dir.path()).mkpath(u"locked"_s);
    QFile::setPermissions(dir.filePath(u"locked"_s), QFile::ReadOwner | QFile::ExeOwner);
    const QStringList before = entries(dir.path());
    const struct
    {
        const char *what;
        QString target;
        bool applies;
    } cases[] = {
        {"missing folder", dir.filePath(u"missing/zlkw.exe"_s), true},
        {"folder is a file", dir.filePath(u"plain.txt/zlkw.exe"_s), true},
        {"target is a folder", dir.filePath(u"zlkw.exe"_s), true},
        // The superuser may write into it all the same.
        {"read-only folder", dir.filePath(u"locked/zlkw.exe"_s), !QFileInfo(dir.filePath(u"locked"_s)).isWritable()},
        // A folder that takes no new files even from the superuser.
        {"system folder", u"/proc/zlkw.exe"_s, true},
    };
    qsizetype fetches = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.applies)
            continue;
        ++fetches;
        QString message;
        EXPECT_FALSE(TInternetForm(5s).GetHttpFile(c.target, site.url(u"/down/zlkw.exe"_s), message, MaxBytes));
        EXPECT_EQ(message, DownloadFailed);
        EXPECT_EQ(entries(dir.path()), before);
        EXPECT_EQ(entries(dir.filePath(u"zlkw.exe"_s)), QStringList());
        EXPECT_EQ(entries(dir.filePath(u"locked"_s)), QStringList());
        EXPECT_FALSE(QFileInfo::exists(u"/proc/zlkw.exe"_s));
    }
    EXPECT_EQ(site.requests().size(), fetches);
}

// A redirect within the site is followed, with the cookie the site set on
// the way; the cookie is kept for the next download too.
TEST(InternetForm, FollowsRedirectsWithinTheSiteKeepingCookies)
{
    const TestWebServer site([](const QByteArray &head) {
        if (head.startsWith("GET /down/latest.exe "))
            return TestWebServer::status(
                "302 Found", "Location: /down/zlkw-3.0.0.19.exe\r\nSet-Cookie: ASPSESSIONID=QX7; path=/\r\n");
        if (field(head, "Cookie") != "ASPSESSIONID=QX7")
            return TestWebServer::status("403 Forbidden");
        return TestWebServer::ok("version 19");
    });
    const HostDirectory dir;
    TInternetForm form(5s);
    QString message;
    EXPECT_TRUE(form.GetHttpFile(dir.filePath(u"a.exe"_s), site.url(u"/down/latest.exe"_s), message, MaxBytes));
    EXPECT_EQ(dir.read(u"a.exe"_s), "version 19"_ba);
    EXPECT_TRUE(form.GetHttpFile(dir.filePath(u"b.exe"_s), site.url(u"/down/zlkw-3.0.0.19.exe"_s), message, MaxBytes));
    EXPECT_EQ(dir.read(u"b.exe"_s), "version 19"_ba);
    ASSERT_EQ(site.requests().size(), 3);
    EXPECT_TRUE(site.requests()[1].startsWith("GET /down/zlkw-3.0.0.19.exe HTTP/1.1\r\n"));
}

} // namespace
