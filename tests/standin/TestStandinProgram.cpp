#include "DbxRow.h"
#include "HostDirectory.h"
#include "HttpTestClient.h"
#include "ScriptedClient.h"
#include "ServiceProcess.h"
#include "ShopSession.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct ServiceRun
{
    int exitCode;
    QString out;
    QString err;
};

ServiceRun runService(const QStringList &arguments)
{
    QProcess service;
    service.start(QStringLiteral(ZLKW_BACKUP_SERVICE_BINARY), arguments);
    EXPECT_TRUE(service.waitForFinished(30000));
    return {service.exitCode(), QString::fromUtf8(service.readAllStandardOutput()),
            QString::fromUtf8(service.readAllStandardError())};
}

TEST(StandinProgram, AddsListsAndRemovesAccounts)
{
    const HostDirectory dir;
    const QString data = dir.filePath(u"data"_s);
    EXPECT_EQ(runService({u"--data"_s, data, u"--add-account"_s, u"shop01"_s, u"Geheimnis-42"_s, u"--limit"_s, u"50"_s,
                          u"--client-name"_s, u"张三超市"_s})
                  .exitCode,
              0);
    EXPECT_EQ(runService({u"--data"_s, data, u"--add-account"_s, u"shop02"_s, u"pw"_s, u"--limit"_s, u"12.5"_s,
                          u"--client-name"_s, u"李四"_s, u"--expires"_s, u"2027-01-31"_s})
                  .exitCode,
              0);
    const ServiceRun listed = runService({u"--data"_s, data, u"--list-accounts"_s});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_EQ(listed.out, u"shop01\t张三超市\t50 MB\tnever\nshop02\t李四\t12.50 MB\t2027-01-31\n"_s);
    EXPECT_FALSE(dir.read(u"data/service.db"_s).contains("Geheimnis-42"));

    EXPECT_EQ(runService({u"--data"_s, data, u"--remove-account"_s, u"SHOP01"_s}).exitCode, 0);
    EXPECT_EQ(runService({u"--data"_s, data, u"--list-accounts"_s}).out, u"shop02\t李四\t12.50 MB\t2027-01-31\n"_s);
    const ServiceRun again = runService({u"--data"_s, data, u"--remove-account"_s, u"shop01"_s});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err, u"zlkw-backup-service: No account named shop01\n"_s);
}

// Support staff's view of an account: its stored archives, and one
// copied out, equal to what is stored, never over a file already there.
TEST(StandinProgram, ListsAndExportsAnAccountsArchives)
{
    const QByteArray first = ShopSession::archiveBytes(300'000, 1);
    const QByteArray second = ShopSession::archiveBytes(40'000, 2);
    ServiceProcess service;
    ASSERT_EQ(ShopSession::upload(service.port(), u"SHOP_20261211.7z"_s, first), ShopSession::storedReply());
    ASSERT_EQ(ShopSession::upload(service.port(), u"SHOP_20261212.7z"_s, second), ShopSession::storedReply());
    service.stop();
    const QString data = service.dataPath();

    const ServiceRun listed = runService({u"--data"_s, data, u"--list-uploads"_s, u"SHOP01"_s});
    EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    const QRegularExpression row(u"^(\\S+)\t(\\d+)\t2026-12-\\d\\d \\d\\d:\\d\\d:\\d\\d\t$"_s);
    const QStringList rows = listed.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 2) << listed.out.toStdString();
    EXPECT_EQ(row.match(rows[0]).capturedTexts().mid(1), (QStringList{u"SHOP_20261212.7z"_s, u"40000"_s}));
    EXPECT_EQ(row.match(rows[1]).capturedTexts().mid(1), (QStringList{u"SHOP_20261211.7z"_s, u"300000"_s}));

    const HostDirectory out;
    const ServiceRun exported
        = runService({u"--data"_s, data, u"--export"_s, u"shop01"_s, u"SHOP_20261211.7z"_s, out.path()});
    EXPECT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    EXPECT_EQ(exported.out, out.filePath(u"SHOP_20261211.7z"_s) + u'\n');
    EXPECT_TRUE(out.read(u"SHOP_20261211.7z"_s) == first);

    struct Refusal
    {
        QStringList arguments;
        QString message;
    };
    for (const Refusal &c : {
             Refusal{{u"--list-uploads"_s, u"nobody"_s}, u"No account named nobody"_s},
             Refusal{{u"--export"_s, u"nobody"_s, u"SHOP_20261211.7z"_s, out.path()}, u"No account named nobody"_s},
             Refusal{{u"--export"_s, u"shop01"_s, u"SHOP_19991231.7z"_s, out.path()},
                     u"No archive SHOP_19991231.7z of shop01"_s},
             Refusal{{u"--export"_s, u"shop01"_s, u"../service.db"_s, out.path()}, u"Not a file name: ../service.db"_s},
             Refusal{{u"--export"_s, u"shop01"_s, u"SHOP_20261211.7z"_s, out.path()},
                     out.filePath(u"SHOP_20261211.7z"_s) + u" exists already"_s},
         }) {
        const ServiceRun run = runService(QStringList{u"--data"_s, data} + c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(run.err, u"zlkw-backup-service: "_s + c.message + u'\n');
    }
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"SHOP_20261211.7z"_s});
}

TEST(StandinProgram, RefusesWrongArguments)
{
    const HostDirectory dir;
    const QString data = dir.filePath(u"data"_s);
    const QStringList account{u"--data"_s, data, u"--add-account"_s, u"shop01"_s, u"pw"_s};
    for (const QStringList &arguments : {
             QStringList{},
             QStringList{u"--list-accounts"_s},
             QStringList{u"--data"_s, data, u"--list-accounts"_s, u"--remove-account"_s, u"x"_s},
             QStringList{u"--data"_s, data, u"--frobnicate"_s},
             QStringList{u"--data"_s, data, u"extra"_s},
             QStringList{u"--data"_s, data, u"--export"_s, u"shop01"_s, u"a.7z"_s},
             QStringList{u"--data"_s, data, u"--list-uploads"_s, u"shop01"_s, u"--list-accounts"_s},
             account,
             account + QStringList{u"--limit"_s, u"1.234"_s, u"--client-name"_s, u"x"_s},
             account + QStringList{u"--limit"_s, u"5"_s, u"--client-name"_s, u"x"_s, u"--expires"_s, u"31.1.2027"_s},
             QStringList{u"--data"_s, data, u"--add-account"_s, u"../x"_s, u"pw"_s, u"--limit"_s, u"5"_s,
                         u"--client-name"_s, u"x"_s},
             QStringList{u"--data"_s, data, u"--add-account"_s, QString(21, u'a'), u"pw"_s, u"--limit"_s, u"5"_s,
                         u"--client-name"_s, u"x"_s},
             QStringList{u"--data"_s, data, u"--listen"_s, u"somewhere"_s},
             QStringList{u"--data"_s, data, u"--http"_s, u"somewhere"_s},
             QStringList{u"--data"_s, data, u"--http"_s, u"127.0.0.1:65536"_s},
         }) {
        const ServiceRun run = runService(arguments);
        EXPECT_EQ(run.exitCode, 1) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(run.err.startsWith(u"zlkw-backup-service: "_s)) << arguments.join(u' ').toStdString();
        EXPECT_EQ(run.out, QString());
    }
}

// The process prints where it listens, takes the credentials from
// service.ini, accepts a password set on its command line with the real
// hash, and ends cleanly on SIGTERM.
TEST(StandinProgram, ServesOnAFreePortUntilTerminated)
{
    const HostDirectory dir;
    const QString data = dir.filePath(u"data"_s);
    dir.writeUtf8(u"data/service.ini"_s,
                  u"[DataSnap]\nUser_Name=tester\nPassword=let-me-in\n[Cipher]\nKey=12345678\n"_s);
    ASSERT_EQ(runService({u"--data"_s, data, u"--add-account"_s, u"demo"_s, u"demo123"_s, u"--limit"_s, u"5"_s,
                          u"--client-name"_s, u"演示"_s})
                  .exitCode,
              0);
    QProcess service;
    service.start(QStringLiteral(ZLKW_BACKUP_SERVICE_BINARY), {u"--data"_s, data, u"--listen"_s, u"127.0.0.1:0"_s});
    ASSERT_TRUE(service.waitForReadyRead(10000));
    const QString line = QString::fromUtf8(service.readLine());
    const QRegularExpressionMatch match
        = QRegularExpression(u"^listening on 127\\.0\\.0\\.1:(\\d+), storing in (.+)\\n$"_s).match(line);
    ASSERT_TRUE(match.hasMatch()) << line.toStdString();
    EXPECT_EQ(match.captured(2), data);

    {
        ScriptedClient client(static_cast<quint16>(match.captured(1).toUInt()));
        EXPECT_EQ(client.open(u"tester"_s, u"let-me-in"_s), "{\"result\":[0,\"DataSnap\",2]}");
        const std::int64_t handle = client.prepare(u"TClientRule.CheckUser"_s);
        DbxRowWriter row;
        row.addString(u"demo"_s);
        // "demo123demo" under the key 12345678 (OpenSSL DES-ECB, zero-padded).
        row.addString(u"0458B820895143D688C5BC373B8DF54E"_s);
        row.addString(u"HD-01"_s);
        for (int out = 0; out < 4; ++out)
            row.addNull();
        EXPECT_TRUE(ScriptedClient::resultRow(client.execute(handle, row.bytes())).endsWith('\x60'));
    }

    service.terminate();
    ASSERT_TRUE(service.waitForFinished(10000));
    EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.exitCode(), 0);
    EXPECT_EQ(service.readAllStandardError(), QByteArray());
}

// With --http the service says where its web side listens in a second
// line and serves the download files there until it is terminated.
TEST(StandinProgram, ServesDownloadsOverHttpWhenAsked)
{
    const HostDirectory dir;
    const QString data = dir.filePath(u"data"_s);
    dir.writeBytes(u"data/down/zlkw-update.exe"_s, QByteArray("MZ\x90\x00\x03", 5));
    QProcess service;
    service.start(QStringLiteral(ZLKW_BACKUP_SERVICE_BINARY),
                  {u"--data"_s, data, u"--listen"_s, u"127.0.0.1:0"_s, u"--http"_s, u"127.0.0.1:0"_s});
    QByteArray lines;
    while (lines.count('\n') < 2 && service.waitForReadyRead(10000))
        lines += service.readAllStandardOutput();
    const QRegularExpressionMatch match
        = QRegularExpression(u"^listening on 127\\.0\\.0\\.1:(\\d+), storing in [^\\n]+\\n"_s
                             u"serving http on 127\\.0\\.0\\.1:(\\d+)\\n$"_s)
              .match(QString::fromUtf8(lines));
    ASSERT_TRUE(match.hasMatch()) << lines.toStdString();
    EXPECT_NE(match.captured(1), match.captured(2));

    const HttpTestClient::Reply reply
        = HttpTestClient::request(static_cast<quint16>(match.captured(2).toUInt()), "GET", "/down/zlkw-update.exe");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, QByteArray("MZ\x90\x00\x03", 5));

    service.terminate();
    ASSERT_TRUE(service.waitForFinished(10000));
    EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.exitCode(), 0);
    EXPECT_EQ(service.readAllStandardError(), QByteArray());
}

} // namespace
