/*
 * Runs the service program as a process of its own and judges it by exit code, output and the
 * files it leaves. Commands that end by themselves go through runService(), which feeds standard
 * input and collects both outputs. The last two tests drive QProcess directly, because there the
 * program keeps running: they read the chosen ports from its first output, connect to them, and
 * then terminate it. Where stored archives are needed, a ServiceProcess takes the uploads first
 * and is stopped before the commands work on its data folder.
 */
#include "service/datasnap/DbxRow.h"

#include "program/ServiceConfig.h"
#include "stores/ServiceDatabase.h"

#include "standin/HttpTestClient.h"
#include "standin/ScriptedClient.h"
#include "standin/ServiceProcess.h"
#include "standin/ShopSession.h"
#include "support/HostDirectory.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// What is left of a finished run. The order of the fields matters, as runService() fills them by
// position.
struct ServiceRun
{
    int exitCode;
    QString out;
    QString err;
};

// Closing the write channel gives the program an end of input, so one that reads a password cannot
// wait forever when input is empty. The time-out is checked with EXPECT because ASSERT needs a
// function that returns void; after a failure the result is still returned, with whatever was
// collected.
ServiceRun runService(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess service;
    service.start(QStringLiteral(ZLKW_BACKUP_SERVICE_BINARY), arguments);
    service.write(input);
    service.closeWriteChannel();
    EXPECT_TRUE(service.waitForFinished(30000));
    return {service.exitCode(), QString::fromUtf8(service.readAllStandardOutput()),
            QString::fromUtf8(service.readAllStandardError())};
}

TEST(StandinProgram, AddsListsAndRemovesAccounts)
{
    const HostDirectory dir;
    const QString data = dir.filePath(u"data"_s);
    // No --expires here, which the listing below shows as never. A whole limit is listed without
    // decimals, 50 as 50 MB, while 12.5 becomes 12.50 MB.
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
    // The password must not be found in readable form in the database file.
    EXPECT_FALSE(dir.read(u"data/service.db"_s).contains("Geheimnis-42"));

    // Written in capitals on purpose: the account was added as shop01, and names have to match
    // regardless of case. The second removal then finds nothing and fails.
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
    // The order of the two uploads matters: the listing is expected to show the later one first.
    ASSERT_EQ(ShopSession::upload(service.port(), u"SHOP_20261211.7z"_s, first), ShopSession::storedReply());
    ASSERT_EQ(ShopSession::upload(service.port(), u"SHOP_20261212.7z"_s, second), ShopSession::storedReply());
    service.stop();
    const QString data = service.dataPath();

    const ServiceRun listed = runService({u"--data"_s, data, u"--list-uploads"_s, u"SHOP01"_s});
    EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    // Stamped by the service's own clock: any date.
    const QRegularExpression row(u"^(\\S+)\t(\\d+)\t\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\t$"_s);
    const QStringList rows = listed.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 2) << listed.out.toStdString();
    // capturedTexts() starts with the entire match, which mid(1) drops, leaving name and size. A
    // row that does not fit the pattern gives an empty list, so this also checks the form of the
    // time stamp.
    EXPECT_EQ(row.match(rows[0]).capturedTexts().mid(1), (QStringList{u"SHOP_20261212.7z"_s, u"40000"_s}));
    EXPECT_EQ(row.match(rows[1]).capturedTexts().mid(1), (QStringList{u"SHOP_20261211.7z"_s, u"300000"_s}));

    // A remark that would forge a row and drive the terminal is escaped.
    {
        // The block closes the database again before the next process opens it. The UPDATE has no
        // WHERE clause, so both rows get the remark.
        ServiceDatabase database(ServiceConfig::load(data).databasePath());
        QSqlQuery forge = database.prepare(u"UPDATE upload_log SET F_REMARK = ?"_s);
        forge.addBindValue(u"ok\nSHOP_20991231.7z\t1\t2099-12-31 00:00:00\t\x1b[2J"_s);
        ServiceDatabase::run(forge);
    }
    const ServiceRun escaped = runService({u"--data"_s, data, u"--list-uploads"_s, u"shop01"_s});
    // Two rows, two line ends. Each remark holds one line break, so printing it raw would make
    // four.
    EXPECT_EQ(escaped.out.count(u'\n'), 2) << escaped.out.toStdString();
    EXPECT_TRUE(escaped.out.contains(u"\tok\\nSHOP_20991231.7z\\t1\\t2099-12-31 00:00:00\\t\\u001b[2J\n"_s))
        << escaped.out.toStdString();

    // A folder apart from the data folder, empty at first, so that its contents later show exactly
    // what the exports wrote.
    const HostDirectory out;
    const ServiceRun exported
        = runService({u"--data"_s, data, u"--export"_s, u"shop01"_s, u"SHOP_20261211.7z"_s, out.path()});
    EXPECT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    EXPECT_EQ(exported.out, out.filePath(u"SHOP_20261211.7z"_s) + u'\n');
    EXPECT_TRUE(out.read(u"SHOP_20261211.7z"_s) == first);

    // Arguments after --data, and the message expected after the program's name.
    struct Refusal
    {
        QStringList arguments;
        QString message;
    };
    // The last case depends on the successful export above: its file is already there and must not
    // be overwritten. The case with ../ must be refused as a name, before it can be taken for a
    // path out of the account's folder.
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
    // Still the one file from the successful export: no refused run left another, not even a
    // hidden partial one.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"SHOP_20261211.7z"_s});
}

// --help prints the usage; a password on the command line still works but
// is warned about, and none at all is refused.
TEST(StandinProgram, PrintsItsUsageAndWarnsOfAPasswordOnTheCommandLine)
{
    const ServiceRun help = runService({u"--help"_s});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(u"usage: zlkw-backup-service --data DIR"_s)) << help.out.toStdString();
    EXPECT_EQ(help.err, QString());

    const HostDirectory dir;
    // The command is split where the password would stand, so the two runs below differ in that
    // one argument only.
    const QStringList add{u"--data"_s, dir.filePath(u"data"_s), u"--add-account"_s, u"shop01"_s};
    const QStringList rest{u"--limit"_s, u"5"_s, u"--client-name"_s, u"x"_s};
    const ServiceRun argument = runService(add + QStringList{u"pw"_s} + rest);
    EXPECT_EQ(argument.exitCode, 0);
    EXPECT_TRUE(argument.err.startsWith(u"zlkw-backup-service: warning: a password on the command line"_s))
        << argument.err.toStdString();
    // Standard input is empty here. The first run has already added shop01, yet the message has to
    // be about the missing password and not about the account.
    const ServiceRun none = runService(add + rest);
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.err, u"zlkw-backup-service: --add-account needs the password on standard input\n"_s);
}

// A data folder that holds archives beside an emptied or foreign database
// (a crash during a copy, a full disk) is refused in every mode, and
// nothing in it changes.
TEST(StandinProgram, RefusesADatabaseEmptiedBesideItsArchives)
{
    // Used only to get a data folder with a real archive in it. It must be stopped before its
    // database is overwritten.
    ServiceProcess service;
    ASSERT_EQ(ShopSession::upload(service.port(), u"SHOP_20261211.7z"_s, ShopSession::archiveBytes(1000, 1)),
              ShopSession::storedReply());
    service.stop();
    const QString data = service.dataPath();
    const QString database = QDir(data).filePath(u"service.db"_s);
    // An empty file and one with foreign content are separate cases: SQLite itself accepts an
    // empty file as a new database, so that one would otherwise start afresh without an error.
    for (const QByteArray &content : {QByteArray(), QByteArray("not a database at all")}) {
        QFile file(database);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        for (const QStringList &mode :
             {QStringList{u"--listen"_s, u"127.0.0.1:0"_s}, QStringList{u"--list-accounts"_s},
              QStringList{u"--add-account"_s, u"x"_s, u"--limit"_s, u"5"_s, u"--client-name"_s, u"x"_s}}) {
            // The password is supplied so that --add-account gets as far as the database and does
            // not fail for want of one. The other modes are given the same input.
            const ServiceRun run = runService(QStringList{u"--data"_s, data} + mode, "pw\n");
            EXPECT_EQ(run.exitCode, 1) << mode.join(u' ').toStdString();
            EXPECT_TRUE(run.err.contains(u" is missing, empty or no SQLite file, while "_s)) << run.err.toStdString();
            EXPECT_EQ(run.out, QString());
            // Compared after each mode, since the next one runs on the same file and would
            // otherwise start from a changed one.
            QFile after(database);
            ASSERT_TRUE(after.open(QIODevice::ReadOnly));
            EXPECT_EQ(after.readAll(), content);
        }
    }
    // SQLite puts these files beside a database it writes to; finding one would mean that a
    // refused run had begun to write.
    EXPECT_FALSE(QFile::exists(database + u"-journal"_s));
    EXPECT_FALSE(QFile::exists(database + u"-wal"_s));
    EXPECT_FALSE(QDir(data + u"/archives"_s).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
}

TEST(StandinProgram, RefusesWrongArguments)
{
    const HostDirectory dir;
    const QString data = dir.filePath(u"data"_s);
    // Complete but for --limit and --client-name. Alone it is a case of its own; the cases that
    // extend it add both, with one value wrong.
    const QStringList account{u"--data"_s, data, u"--add-account"_s, u"shop01"_s, u"pw"_s};
    // Each case should break one rule and be right otherwise, or it could be refused for another
    // reason than the one meant. 1.234 has three decimals where 12.5 is accepted elsewhere,
    // 31.1.2027 is not in the form 2027-01-31, --export lacks its target folder, and 65536 is one
    // above the highest port.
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
        // Nothing on standard output also means that no run got as far as announcing an address.
        EXPECT_EQ(run.out, QString());
    }
}

// The process prints where it listens, takes the credentials from
// service.ini, accepts a password given on its standard input with the
// real hash, and ends cleanly on SIGTERM.
TEST(StandinProgram, ServesOnAFreePortUntilTerminated)
{
    const HostDirectory dir;
    const QString data = dir.filePath(u"data"_s);
    dir.writeUtf8(u"data/service.ini"_s,
                  u"[DataSnap]\nUser_Name=tester\nPassword=let-me-in\n[Cipher]\nKey=12345678\n"_s);
    // The password comes as a line, and its line end must not become part of it: the sign-in below
    // uses demo123 without one.
    const ServiceRun added = runService(
        {u"--data"_s, data, u"--add-account"_s, u"demo"_s, u"--limit"_s, u"5"_s, u"--client-name"_s, u"演示"_s},
        "demo123\n");
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    EXPECT_EQ(added.err, QString()) << "no warning without a password argument";
    QProcess service;
    // Port 0 lets the system pick a free port, so test runs do not collide. The real number is
    // known only from the line the program prints.
    service.start(QStringLiteral(ZLKW_BACKUP_SERVICE_BINARY), {u"--data"_s, data, u"--listen"_s, u"127.0.0.1:0"_s});
    ASSERT_TRUE(service.waitForReadyRead(10000));
    const QString line = QString::fromUtf8(service.readLine());
    const QRegularExpressionMatch match
        = QRegularExpression(u"^listening on 127\\.0\\.0\\.1:(\\d+), storing in (.+)\\n$"_s).match(line);
    // ASSERT, because without the captured port there is nothing to connect to.
    ASSERT_TRUE(match.hasMatch()) << line.toStdString();
    EXPECT_EQ(match.captured(2), data);

    {
        // The inner block ends the client's connection before the service is told to terminate.
        ScriptedClient client(static_cast<quint16>(match.captured(1).toUInt()));
        EXPECT_EQ(client.open(u"tester"_s, u"let-me-in"_s), "{\"result\":[0,\"DataSnap\",2]}");
        const std::int64_t handle = client.prepare(u"TClientRule.CheckUser"_s);
        DbxRowWriter row;
        row.addString(u"demo"_s);
        // "demo123demo" under the key 12345678 (OpenSSL DES-ECB, zero-padded).
        row.addString(u"0458B820895143D688C5BC373B8DF54E"_s);
        row.addString(u"HD-01"_s);
        // Places for the four results, after the three inputs: CheckUser's return value and the
        // message, remaining days and date it hands back.
        for (int out = 0; out < 4; ++out)
            row.addNull();
        EXPECT_TRUE(ScriptedClient::resultRow(client.execute(handle, row.bytes())).endsWith('\x60'));
    }

    service.terminate();
    ASSERT_TRUE(service.waitForFinished(10000));
    // A process that SIGTERM simply killed would be reported as CrashExit, so this shows that the
    // program handled the signal and left by itself.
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
    // The length is given because the content has a zero byte; without it the array would end
    // there, after three of the five bytes.
    dir.writeBytes(u"data/down/zlkw-update.exe"_s, QByteArray("MZ\x90\x00\x03", 5));
    QProcess service;
    service.start(QStringLiteral(ZLKW_BACKUP_SERVICE_BINARY),
                  {u"--data"_s, data, u"--listen"_s, u"127.0.0.1:0"_s, u"--http"_s, u"127.0.0.1:0"_s});
    // One read may bring one line, both or part of one, so output is gathered until two line ends
    // are there. If the program ends or stays silent for 10 s the loop stops, and the match below
    // fails with what had arrived.
    QByteArray lines;
    while (lines.count('\n') < 2 && service.waitForReadyRead(10000))
        lines += service.readAllStandardOutput();
    const QRegularExpressionMatch match
        = QRegularExpression(u"^listening on 127\\.0\\.0\\.1:(\\d+), storing in [^\\n]+\\n"_s
                             u"serving http on 127\\.0\\.0\\.1:(\\d+)\\n$"_s)
              .match(QString::fromUtf8(lines));
    ASSERT_TRUE(match.hasMatch()) << lines.toStdString();
    // Both were asked for with port 0; two different numbers show two separate listeners.
    EXPECT_NE(match.captured(1), match.captured(2));

    // The second captured port is the web side; the first belongs to the backup connections.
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
