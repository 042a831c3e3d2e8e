#include "common/Exception.h"

#include "settings/TDataBaseFile.h"
#include "settings/transfer/TTransferRule.h"

#include "support/HostDirectory.h"
#include "support/RecordingMessageBox.h"
#include "support/TestWebServer.h"
#include "support/TransferDataBase.h"
#include "tds/TdsResponder.h"

#include <QElapsedTimer>

#ifdef Q_OS_WIN
#include <windows.h>

#include <cstdlib>
#endif

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

#ifdef Q_OS_WIN
// Under Wine, once FreeTDS has spoken to the responder, the process hangs
// in libstdc++'s DLL detach at exit, every test passed (seen with Wine 8 and
// FreeTDS 1.3 behind Wine's ODBC layer; not with a driver that failed to
// connect). What the tests check is done by then: the result ends the
// process without the detach.
class EndWithoutDetach : public ::testing::Environment
{
public:
    void TearDown() override
    {
        static UINT code = 0;
        code = ::testing::UnitTest::GetInstance()->Passed() ? 0 : 1;
        std::atexit([] { TerminateProcess(GetCurrentProcess(), code); });
    }
};
const auto *const endWithoutDetach = ::testing::AddGlobalTestEnvironment(new EndWithoutDetach);
#endif

#ifdef Q_OS_WIN
// Under Wine the driver registered as "SQL Server" is FreeTDS 1.3, which
// does not undo the doubled '}' that Microsoft's drivers expect.
const QString Password = u"Secret;1x"_s;
#else
const QString Password = u"Secret;1}x"_s;
#endif
const QDateTime LongAgo(QDate(2001, 1, 1), QTime(0, 0));

// The client's own transfer-database code on the field's driver stack
// (QODBC, unixODBC, FreeTDS) against the project's TDS responder on
// 127.0.0.1, which records what arrives. It is not SQL Server: these tests
// show what the client sends and how it reads the answers, not how a real
// server behaves. No driver is named: the program takes the one this
// machine has (FreeTDS on Linux; under Wine, FreeTDS registered as
// Windows's "SQL Server", with that driver's keywords).
class TransferRuleAgainstTdsResponder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        responder.addClient({u"C001"_s, u"pw1"_s, u"10.0.0.1:D:\\a.fdb"_s, LongAgo});
        useServerPassword(Password);
    }

    void useServerPassword(const QString &password) const
    {
        dir.writeUtf8(u"zlkw.ini"_s,
                      u"[Transfer]\nDriver=QODBC\nTdsVersion=7.4\nLoginTimeout=1000\n"
                      u"StatementTimeout=1000\n"_s);
        dir.writeUtf8(u"System.ini"_s, transferSection(password));
    }

    QString transferSection(const QString &password) const
    {
        return u"[Transfer]\nDBS="_s + TransferDataBase::enciphered(u"VendorDB"_s) + u"\nUser="_s
            + TransferDataBase::enciphered(u"sa"_s) + u"\nPWD="_s + TransferDataBase::enciphered(password)
            + u"\nSERVER="_s + TransferDataBase::enciphered(u"127.0.0.1,"_s + QString::number(responder.port()))
            + u"\n"_s;
    }

    TdsResponder responder{u"sa"_s, Password, u"VendorDB"_s};
    HostDirectory dir;
};

// The login carries the password exactly, and the statements go as
// prepared executions, never through a server cursor.
TEST_F(TransferRuleAgainstTdsResponder, PublishesAndReadsWithPreparedStatements)
{
    const TTransferRule rule(dir.programFile());
    QString message = u"stale"_s;
    EXPECT_TRUE(rule.UpdateIP(u"C001"_s, u"pw1"_s, u"192.0.2.7:/srv/shop data/x.fdb"_s, message));
    EXPECT_EQ(message, QString());
    EXPECT_EQ(responder.clients().front().ip, u"192.0.2.7:/srv/shop data/x.fdb"_s);
    EXPECT_GT(responder.clients().front().lastDateTime, LongAgo);
    EXPECT_EQ(rule.GetIP(u"C001"_s, u"pw1"_s), u"192.0.2.7:/srv/shop data/x.fdb"_s);

    EXPECT_FALSE(rule.UpdateIP(u"C001"_s, u"wrong"_s, u"192.0.2.8:/y"_s, message));
    EXPECT_EQ(message, u"更新IP地址信息失败,可能该客户不存在，请检查！"_s);
    EXPECT_EQ(rule.GetIP(u"C001"_s, u"wrong"_s), QString());
    EXPECT_EQ(responder.clients().front().ip, u"192.0.2.7:/srv/shop data/x.fdb"_s);

    ASSERT_FALSE(responder.logins().empty());
    for (const TdsResponder::Login &login : responder.logins()) {
        EXPECT_EQ(login.user, u"sa"_s);
        EXPECT_EQ(login.password, Password);
        EXPECT_EQ(login.database, u"VendorDB"_s);
    }
    // Qt's own set-up statement at open goes through a cursor; ours never.
    QStringList executed;
    for (qsizetype i = 0; i < responder.procedures().size(); ++i) {
        if (responder.statements()[i].contains(u"T_CLIENT"_s))
            executed.append(responder.procedures()[i]);
    }
    EXPECT_EQ(executed, QStringList({u"sp_prepexec"_s, u"sp_prepexec"_s, u"sp_prepexec"_s, u"sp_prepexec"_s}));
    const std::vector<QStringList> parameters = responder.parameters();
    EXPECT_TRUE(std::find(parameters.begin(), parameters.end(),
                          QStringList{u"192.0.2.7:/srv/shop data/x.fdb"_s, u"C001"_s, u"pw1"_s})
                != parameters.end());
}

// A database of Type 4 is where the transfer database says, without a
// question to the user.
TEST_F(TransferRuleAgainstTdsResponder, FindsTheDatabaseOfType4)
{
    responder.addClient({u"shop01"_s, u"pw1"_s, u"192.0.2.9:"_s, LongAgo});
    dir.writeAnsi(u"System.ini"_s,
                  transferSection(Password) + u"[DataBase]\nType=4\nFile=D:\\old\\SHOP.FDB\nID="_s
                      + TransferDataBase::enciphered(u"shop01"_s) + u"\nPWD="_s + TransferDataBase::enciphered(u"pw1"_s)
                      + u"\nFile1=D:\\翎舟\\SHOP.FDB\n"_s);
    RecordingMessageBox dialogs;
    const TDataBaseFile resolver(dir.programFile(), dialogs);
    QString message;
    EXPECT_EQ(resolver.GetDataBaseFileNameNoMsgbox(dir.filePath(u"System.ini"_s), u"DataBase"_s, false, message),
              u"192.0.2.9:D:\\翎舟\\SHOP.FDB"_s);
    EXPECT_EQ(message, QString());
    EXPECT_TRUE(dialogs.inputs().empty());
    EXPECT_TRUE(dialogs.shown().empty());
}

// A database of Type 3 publishes the public address the address service
// sees, with ":" and its File1, into the transfer database.
TEST_F(TransferRuleAgainstTdsResponder, PublishesTheDatabaseOfType3)
{
    responder.addClient({u"shop03"_s, u"pw3"_s, u"old"_s, LongAgo});
    const TestWebServer site(
        [](const QByteArray &) { return TestWebServer::ok("<html><body> 203.0.113.5 </body></html>"); });
    dir.writeAnsi(u"System.ini"_s,
                  transferSection(Password) + u"[DataBase]\nType=3\nFile=D:\\翎舟\\SHOP.FDB\nID="_s
                      + TransferDataBase::enciphered(u"shop03"_s) + u"\nPWD="_s + TransferDataBase::enciphered(u"pw3"_s)
                      + u"\nPath="_s + TransferDataBase::enciphered(site.url(QString()))
                      + u"\nFile1=D:\\Shop\\SHOP.FDB\n"_s);
    RecordingMessageBox dialogs;
    EXPECT_EQ(TDataBaseFile(dir.programFile(), dialogs)
                  .GetDataBaseFileName(dir.filePath(u"System.ini"_s), u"DataBase"_s, true),
              u"D:\\翎舟\\SHOP.FDB"_s);
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_TRUE(dialogs.inputs().empty());
    const auto clients = responder.clients();
    const auto published = std::find_if(clients.begin(), clients.end(),
                                        [](const auto &client) { return client.clientId == u"shop03"_s; });
    ASSERT_NE(published, clients.end());
    // The responder's code page is 1252: a Chinese path could not be stored.
    EXPECT_EQ(published->ip, u"203.0.113.5:D:\\Shop\\SHOP.FDB"_s);
}

// A failed statement is reported, and the next one gets a fresh connection.
TEST_F(TransferRuleAgainstTdsResponder, ReportsAnExecutionErrorAndRecovers)
{
    const TTransferRule rule(dir.programFile());
    responder.failNextStatement(u"deadlock victim"_s);
    QString message;
    EXPECT_FALSE(rule.UpdateIP(u"C001"_s, u"pw1"_s, u"192.0.2.7:/x"_s, message));
    EXPECT_TRUE(message.contains(u"deadlock victim"_s)) << message.toStdString();
    EXPECT_TRUE(rule.UpdateIP(u"C001"_s, u"pw1"_s, u"192.0.2.7:/x"_s, message));

    responder.failNextStatement(u"deadlock victim"_s);
    EXPECT_THROW(rule.GetIP(u"C001"_s, u"pw1"_s), Exception);
    EXPECT_EQ(rule.GetIP(u"C001"_s, u"pw1"_s), u"192.0.2.7:/x"_s);
}

TEST_F(TransferRuleAgainstTdsResponder, ReportsARefusedLogin)
{
    useServerPassword(u"not the password"_s);
    const TTransferRule rule(dir.programFile());
    QString message;
    EXPECT_FALSE(rule.UpdateIP(u"C001"_s, u"pw1"_s, u"192.0.2.7:/x"_s, message));
    EXPECT_TRUE(message.contains(u"Login failed for user 'sa'"_s)) << message.toStdString();
    EXPECT_THROW(rule.GetIP(u"C001"_s, u"pw1"_s), Exception);
    EXPECT_EQ(responder.clients().front().ip, u"10.0.0.1:D:\\a.fdb"_s);
}

// A server that accepts the connection and never answers costs the login
// time-out, not the program.
TEST_F(TransferRuleAgainstTdsResponder, GivesUpOnASilentServer)
{
    responder.setStall(TdsStall::AtPrelogin);
    const TTransferRule rule(dir.programFile());
    QElapsedTimer elapsed;
    elapsed.start();
    QString message;
    EXPECT_FALSE(rule.UpdateIP(u"C001"_s, u"pw1"_s, u"192.0.2.7:/x"_s, message));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_LT(elapsed.elapsed(), 10000);
}

// A server that accepts the login and then hangs, at what Qt sends as it
// opens the connection or at the lookup itself, costs the statement
// time-out, not the program. After the time-out FreeTDS cancels and waits
// as long again for the server to acknowledge, which a hung server never
// does; the connection is dead after that.
TEST_F(TransferRuleAgainstTdsResponder, GivesUpOnAServerThatHangsAfterTheLogin)
{
    const struct
    {
        const char *what;
        TdsStall stall;
        QString error;
    } cases[] = {
#ifndef Q_OS_WIN
        // FreeTDS bounds what Qt sends as it opens only by its own Timeout
        // keyword, which the program gives FreeTDS but not a driver known
        // by Windows's names, as FreeTDS is under Wine.
        {"at the open", TdsStall::AtOpen, u"Communication link failure"_s},
#endif
        {"at the lookup", TdsStall::AtStatement, u"Timeout expired"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        responder.setStall(c.stall);
        const TTransferRule rule(dir.programFile());
        QElapsedTimer elapsed;
        elapsed.start();
        QString error;
        try {
            rule.GetIP(u"C001"_s, u"pw1"_s);
        } catch (const Exception &failure) {
            error = failure.message();
        }
        EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
        EXPECT_LT(elapsed.elapsed(), 5000) << "twice the one-second time-out, with room";
    }
}

} // namespace
