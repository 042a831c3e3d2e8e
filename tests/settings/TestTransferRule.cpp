/*
 * Checks the client's side of the transfer database. TTransferRule's update and lookup run as real
 * SQL on SQLite, while the ODBC driver choice and connection string are compared as text, without
 * connecting. A rule gets its connection from two files in the program directory, the driver from
 * zlkw.ini and the database from System.ini, so the tests write both before they call it.
 * OdbcDriverChoice picks a driver name out of a list, and OdbcConnectionString writes
 * TransferConnectionSettings in the form that driver reads. One test asks the driver manager and
 * so depends on the drivers installed on the machine.
 */
#include "common/Exception.h"

#include "settings/transfer/OdbcConnectionString.h"
#include "settings/transfer/OdbcDriverChoice.h"
#include "settings/transfer/TTransferRule.h"
#include "settings/transfer/TransferConnectionSettings.h"

#include "support/HostDirectory.h"
#include "support/TransferDataBase.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The message for an update that matched no row. It mixes an ASCII and a full-width comma, and the
// comparison is exact, so keep both.
const QString NoSuchClient = u"更新IP地址信息失败,可能该客户不存在，请检查！"_s;
// Old enough that a stamp set during a test is clearly later, and in the same format in which the
// stamps are parsed below.
const QString LongAgo = u"2001-01-01 00:00:00.000"_s;

// The two statements on a real SQL engine: SQLite with GetDate() added.
class TransferRuleOnSqlite : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir.writeUtf8(u"zlkw.ini"_s, TransferDataBase::clientSettings());
        dir.writeUtf8(u"System.ini"_s, transfer.transferSection());
        // The order matters: changedRows below counts these rows from 0, and the lookup test
        // expects the first of the two C002 rows.
        transfer.insert({u"C001"_s, u"pw1"_s, u"10.0.0.1:D:\\a.fdb"_s, LongAgo});
        transfer.insert({u"C002"_s, u"pw2"_s, u"10.0.0.2:/first"_s, LongAgo});
        transfer.insert({u"C002"_s, u"pw2"_s, u"10.0.0.3:/second"_s, LongAgo});
    }

    HostDirectory dir;
    // Must follow dir, which it is given; members are built in the order of their declaration.
    TransferDataBase transfer{dir};
};

TEST_F(TransferRuleOnSqlite, UpdatesTheMatchingRowsOnly)
{
    const struct
    {
        const char *what;
        QString id;
        QString password;
        bool updated;
        // Indexes into rows(), in the order of insertion; both C002 rows, 1 and 2, are updated by
        // one call.
        std::vector<int> changedRows;
    } cases[] = {
        {"one row", u"C001"_s, u"pw1"_s, true, {0}},
        {"two rows", u"C002"_s, u"pw2"_s, true, {1, 2}},
        {"wrong password", u"C001"_s, u"pw2"_s, false, {}},
        {"unknown client", u"C009"_s, u"pw1"_s, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Read again for each case, because the database keeps what earlier cases changed: row 0
        // already has the new address when the second case starts.
        const std::vector<TransferDataBase::Row> before = transfer.rows();
        // One second of slack, so that a stamp that is slightly coarse or early still passes.
        const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
        QString message = u"stale"_s;
        EXPECT_EQ(TTransferRule(dir.programFile()).UpdateIP(c.id, c.password, u"192.0.2.7:/店/x.fdb"_s, message),
                  c.updated);
        EXPECT_EQ(message, c.updated ? QString() : NoSuchClient);
        const std::vector<TransferDataBase::Row> after = transfer.rows();
        // Goes through all the rows, so an update that also touched another client's row would
        // fail, as would a refused one that changed something.
        for (std::size_t row = 0; row < after.size(); ++row) {
            const bool changed = std::find(c.changedRows.begin(), c.changedRows.end(), row) != c.changedRows.end();
            EXPECT_EQ(after[row].ip, changed ? u"192.0.2.7:/店/x.fdb"_s : before[row].ip) << row;
            if (changed) {
                const QDateTime stamped = QDateTime::fromString(after[row].lastDateTime, u"yyyy-MM-dd hh:mm:ss.zzz"_s);
                EXPECT_GE(stamped, start) << after[row].lastDateTime.toStdString();
            } else {
                EXPECT_EQ(after[row].lastDateTime, before[row].lastDateTime) << row;
            }
        }
    }
}

TEST_F(TransferRuleOnSqlite, ReadsTheFirstMatchingRow)
{
    const TTransferRule rule(dir.programFile());
    // Two rows match; the lookup gives the first and does not treat the second as an error.
    EXPECT_EQ(rule.GetIP(u"C001"_s, u"pw1"_s), u"10.0.0.1:D:\\a.fdb"_s);
    EXPECT_EQ(rule.GetIP(u"C002"_s, u"pw2"_s), u"10.0.0.2:/first"_s);
    // No match is an empty string, not an exception; exceptions are for database errors.
    EXPECT_EQ(rule.GetIP(u"C002"_s, u"wrong"_s), QString());
}

// The update reports a database error in its message; the lookup throws it.
TEST(TransferRule, ReportsDatabaseErrors)
{
    const struct
    {
        const char *what;
        QString clientSettings;
        bool withTable;
        QString expected;
    } cases[] = {
        {"no table", TransferDataBase::clientSettings(), false, u"no such table: T_CLIENT"_s},
        {"no driver", u"[Transfer]\nDriver=QNOSUCH\n"_s, true, u"QNOSUCH"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const HostDirectory dir;
        const TransferDataBase transfer(dir, u"transfer.db"_s, c.withTable);
        dir.writeUtf8(u"zlkw.ini"_s, c.clientSettings);
        dir.writeUtf8(u"System.ini"_s, transfer.transferSection());
        // Building the rule succeeds even with a driver that does not exist. The error comes when
        // a call needs the database.
        const TTransferRule rule(dir.programFile());
        QString message;
        EXPECT_FALSE(rule.UpdateIP(u"C001"_s, u"pw1"_s, u"1.2.3.4:/x"_s, message));
        EXPECT_TRUE(message.contains(c.expected)) << message.toStdString();
        try {
            rule.GetIP(u"C001"_s, u"pw1"_s);
            // Reached only if GetIP returns, so a lookup that hid the error behind an empty
            // address would fail here.
            ADD_FAILURE() << "no error";
        } catch (const Exception &error) {
            EXPECT_TRUE(error.message().contains(c.expected)) << error.message().toStdString();
        }
    }
}

// Valid settings for FreeTDS that the tests below vary. The values need their braces: a comma in
// the server, a space in the database, and ';' and '}' in the password. That '}' is followed by
// "x" and not by ';', so FreeTDS can still carry it.
TransferConnectionSettings odbcSettings()
{
    TransferConnectionSettings settings;
    settings.qtDriver = u"QODBC"_s;
    settings.odbcDriver = u"FreeTDS"_s;
    settings.tdsVersion = u"7.4"_s;
    // This limit appears in none of the expected strings; the Timeout=30 that FreeTDS gets is the
    // statement time-out.
    settings.loginTimeout = 10s;
    settings.statementTimeout = 30s;
    settings.server = u"10.0.0.5,1433"_s;
    settings.database = u"Vendor DB"_s;
    settings.user = u"sa"_s;
    settings.password = u"Secret;1}x"_s;
    return settings;
}

// FreeTDS gets its own keywords and braces without doubling; Microsoft's
// drivers, and any other, get only ODBC's keywords with '}' doubled. Every
// string ends with a semicolon after the password.
TEST(OdbcConnectionString, WritesWhatTheDriverReads)
{
    // FreeTDS is recognised by its name or by the path of its library. The password "Secret;1}x"
    // becomes {Secret;1}x} for it and {Secret;1}}x} for the other drivers.
    const struct
    {
        QString driver;
        QString expected;
    } cases[] = {
        {u"FreeTDS"_s,
         u"DRIVER={FreeTDS};SERVER={10.0.0.5,1433};DATABASE={Vendor DB};TDS_Version=7.4;"
         "ClientCharset=UTF-8;Timeout=30;UID={sa};PWD={Secret;1}x};"_s},
        {u"/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so"_s,
         u"DRIVER={/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so};SERVER={10.0.0.5,1433};DATABASE={Vendor DB};"
         "TDS_Version=7.4;ClientCharset=UTF-8;Timeout=30;UID={sa};PWD={Secret;1}x};"_s},
        {u"ODBC Driver 18 for SQL Server"_s,
         u"DRIVER={ODBC Driver 18 for SQL Server};SERVER={10.0.0.5,1433};"
         "DATABASE={Vendor DB};UID={sa};PWD={Secret;1}}x};"_s},
        {u"SQL Server"_s,
         u"DRIVER={SQL Server};SERVER={10.0.0.5,1433};DATABASE={Vendor DB};UID={sa};"
         "PWD={Secret;1}}x};"_s},
    };
    for (const auto &c : cases) {
        TransferConnectionSettings settings = odbcSettings();
        settings.odbcDriver = c.driver;
        EXPECT_EQ(OdbcConnectionString::build(settings), c.expected);
    }
    // Doubling keeps a hostile value inside its braces.
    TransferConnectionSettings settings = odbcSettings();
    // Not FreeTDS, for which a value containing "};" is refused. Here the '}' is doubled,
    // "x};DRIVER=" becomes "x}};DRIVER=", and the second DRIVER stays part of the password.
    settings.odbcDriver = u"SQL Server"_s;
    settings.password = u"x};DRIVER={evil"_s;
    EXPECT_TRUE(OdbcConnectionString::build(settings).endsWith(u"PWD={x}};DRIVER={evil};"_s));
}

// The newest of Microsoft's drivers, else Windows's own, else FreeTDS; a
// machine with none of them is told what to install.
TEST(OdbcDriverChoice, TakesTheBestSqlServerDriverInstalled)
{
    // Versions are compared as numbers, not as text, which would put 9 above 18. The order of the
    // list does not matter either: 18 stands before 17 here, and FreeTDS is taken only when no SQL
    // Server driver is present.
    const struct
    {
        QStringList installed;
        QString expected;
    } cases[] = {
        {{u"SQL Server"_s, u"ODBC Driver 9 for SQL Server"_s, u"ODBC Driver 18 for SQL Server"_s,
          u"ODBC Driver 17 for SQL Server"_s},
         u"ODBC Driver 18 for SQL Server"_s},
        {{u"Microsoft Access Driver (*.mdb)"_s, u"SQL Server"_s, u"FreeTDS"_s}, u"SQL Server"_s},
        {{u"PostgreSQL Unicode"_s, u"FreeTDS"_s}, u"FreeTDS"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OdbcDriverChoice::preferred(c.installed), c.expected) << c.installed.join(u',').toStdString();

    try {
        OdbcDriverChoice::preferred({u"Microsoft Access Driver (*.mdb)"_s});
        ADD_FAILURE() << "no error";
    } catch (const Exception &error) {
        EXPECT_TRUE(error.message().startsWith(u"此计算机没有可连接 SQL Server 的 ODBC 驱动"_s));
        // The error also names the drivers that were found, so the user can see what the machine
        // has.
        EXPECT_TRUE(error.message().contains(u"Microsoft Access Driver (*.mdb)"_s));
    }
    // A driver named in the settings is used as it stands, without a search for a better one.
    EXPECT_EQ(OdbcDriverChoice::resolve(u"My Driver"_s), u"My Driver"_s);
}

// The driver manager's own list: FreeTDS on Linux, and under Wine the
// "SQL Server" the suite registers, each found as the machine's choice.
TEST(OdbcDriverChoice, FindsTheDriverThisMachineHas)
{
    // Needs a prepared machine. With one of the "ODBC Driver N for SQL Server" drivers installed,
    // that name would be preferred and the test would fail.
    const QStringList drivers = OdbcDriverChoice::installed();
#ifdef Q_OS_WIN
    EXPECT_EQ(OdbcDriverChoice::preferred(drivers), u"SQL Server"_s) << drivers.join(u',').toStdString();
#else
    EXPECT_EQ(OdbcDriverChoice::preferred(drivers), u"FreeTDS"_s) << drivers.join(u',').toStdString();
#endif
}

// A part of a second counts as a whole one; no time-out is zero, which
// would mean none at all.
TEST(OdbcConnectionString, GivesTimeOutsInWholeSeconds)
{
    // Rounds up with a minimum of 1: 1001 ms gives 2, 1000 ms stays 1, and 0 ms gives 1.
    const struct
    {
        std::chrono::milliseconds timeout;
        int seconds;
    } cases[] = {{0ms, 1}, {1ms, 1}, {1000ms, 1}, {1001ms, 2}, {30000ms, 30}};
    for (const auto &c : cases)
        EXPECT_EQ(OdbcConnectionString::wholeSeconds(c.timeout), c.seconds) << c.timeout.count();
}

// FreeTDS 1.3 cannot carry "};" inside a value, and a version is a number.
TEST(OdbcConnectionString, RefusesWhatCannotBeWritten)
{
    // Each entry spoils one field of otherwise valid FreeTDS settings. The "};" is refused in
    // every braced value, the driver's path included, and an empty version is refused like one
    // that is not a number.
    const std::function<void(TransferConnectionSettings &)> breaks[] = {
        [](TransferConnectionSettings &s) { s.password = u"a};b"_s; },
        [](TransferConnectionSettings &s) { s.user = u"sa};PWD={x"_s; },
        [](TransferConnectionSettings &s) { s.server = u"h};DRIVER={evil"_s; },
        [](TransferConnectionSettings &s) { s.database = u"};"_s; },
        [](TransferConnectionSettings &s) { s.odbcDriver = u"/opt/libtdsodbc.so};"_s; },
        [](TransferConnectionSettings &s) { s.tdsVersion = u"7.4;UID=x"_s; },
        [](TransferConnectionSettings &s) { s.tdsVersion = QString(); },
    };
    for (const auto &breakIt : breaks) {
        // Fresh settings each time, so that an exception comes from this one change and not from
        // an earlier one.
        TransferConnectionSettings settings = odbcSettings();
        breakIt(settings);
        EXPECT_THROW(OdbcConnectionString::build(settings), Exception);
    }
}

} // namespace
