// What the program reads from Firebird itself: the backup-lock state in a
// database file's header, and the cause of a tool's failure in what it
// printed. The messages are those research/firebird.md (section 2.3)
// recorded from Firebird 3.0.11's gfix, gbak and nbackup.
#include "backup/DatabaseHeader.h"
#include "backup/FirebirdFailure.h"
#include "backup/FirebirdTools.h"

#include "support/FirebirdDatabase.h"
#include "support/HostDirectory.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>

using namespace Qt::StringLiterals;

namespace {

using BackupLock = DatabaseHeader::BackupLock;
using Cause = FirebirdFailure::Cause;

void nbackup(const QString &action, const QString &file)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(u"nbackup"_s, {action, file});
    ASSERT_TRUE(tool.waitForFinished(60'000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAll().toStdString();
}

// hdr_flags at offset 42 of the header page (ods.h).
void setFlags(const QString &file, quint16 flags)
{
    QFile database(file);
    ASSERT_TRUE(database.open(QIODevice::ReadWrite));
    database.seek(42);
    const char bytes[2] = {static_cast<char>(flags & 0xFF), static_cast<char>(flags >> 8)};
    database.write(bytes, 2);
}

// Real databases: a fresh one, one in the backup lock (taken by nbackup on
// the embedded engine), a copy of it as a job takes, the same fixed up,
// one whose header says it merges; and files that are no database.
TEST(DatabaseHeader, ReadsTheBackupLockState)
{
    const HostDirectory dir;
    const QString database = dir.filePath(u"SHOP.FDB"_s);
    FirebirdDatabase::create(database, 10);
    EXPECT_EQ(DatabaseHeader::backupLockOf(database), BackupLock::None);

    nbackup(u"-L"_s, database);
    EXPECT_EQ(DatabaseHeader::backupLockOf(database), BackupLock::Held);
    const QString copy = dir.filePath(u"COPY.FDB"_s);
    ASSERT_TRUE(QFile::copy(database, copy));
    EXPECT_EQ(DatabaseHeader::backupLockOf(copy), BackupLock::Held);
    nbackup(u"-N"_s, database);
    EXPECT_EQ(DatabaseHeader::backupLockOf(database), BackupLock::None);
    nbackup(u"-F"_s, copy);
    EXPECT_EQ(DatabaseHeader::backupLockOf(copy), BackupLock::None);

    // nbak_state_merge, with the other flags (force write) kept.
    setFlags(copy, 0x0812);
    EXPECT_EQ(DatabaseHeader::backupLockOf(copy), BackupLock::Merging);

    dir.writeBytes(u"random.bin"_s, QByteArray(8192, '\x5A'));
    dir.writeBytes(u"empty.bin"_s, {});
    dir.writeBytes(u"short.bin"_s, QByteArray(20, '\x01'));
    for (const QString &name : {u"random.bin"_s, u"empty.bin"_s, u"short.bin"_s, u"missing.fdb"_s}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(DatabaseHeader::backupLockOf(dir.filePath(name)), BackupLock::Unreadable);
    }
}

struct Failure
{
    const char *name;
    bool started;
    QString output;
    Cause cause;
    QString reason;
    // Ended at its deadline, after printing `output`.
    std::chrono::milliseconds deadline = NoToolDeadline;
};

void PrintTo(const Failure &c, std::ostream *out)
{
    *out << c.name;
}

class FirebirdFailures : public ::testing::TestWithParam<Failure>
{
};

TEST_P(FirebirdFailures, TellTheirCause)
{
    const Failure &c = GetParam();
    const bool overdue = c.deadline != NoToolDeadline;
    const ToolOutcome outcome{c.started, false, c.output, overdue, overdue ? c.deadline : std::chrono::milliseconds(0)};
    EXPECT_EQ(FirebirdFailure::of(outcome), c.cause);
    EXPECT_EQ(FirebirdFailure::reason(outcome, u"/usr/bin/gbak"_s), c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Research, FirebirdFailures,
    ::testing::Values(
        Failure{"validation_summary", true,
                u"Summary of validation errors\r\n\r\n\tNumber of record level errors\t: 96\r\n"_s,
                Cause::DatabaseDamaged, u"数据库可能存在错误"_s},
        Failure{"zeroed_data_page", true,
                u"gbak: ERROR:database file appears corrupt (/d/zeropage.fdb)\r\ngbak: ERROR:    wrong page type\r\n"
                u"gbak: ERROR:    page 3189 is of wrong type (expected data, found purposely undefined)\r\n"_s,
                Cause::DatabaseDamaged, u"数据库可能存在错误"_s},
        Failure{"not_a_database", true, u"file /d/notdb.bin is not a valid database\r\n"_s, Cause::DatabaseDamaged,
                u"数据库可能存在错误"_s},
        Failure{"record_fragment_lost", true,
                u"gbak: ERROR:internal Firebird consistency check (cannot find record fragment (248), file: "
                u"dpm.cpp line: 1431)\r\n"_s,
                Cause::DatabaseDamaged, u"数据库可能存在错误"_s},
        Failure{"password_refused", true,
                u"gbak: ERROR:Your user name and password are not defined. Ask your database administrator to set "
                u"up a Firebird login.\r\ngbak:Exiting before completion due to errors\r\n"_s,
                Cause::LoginRefused, u"数据帐户密码有误"_s},
        Failure{"neither_sysdba_nor_owner", true,
                u"Unable to perform operation.  You must be either SYSDBA or owner of the database\r\n"_s,
                Cause::NoRights, u"数据帐户不是 SYSDBA 或数据库的所有者"_s},
        Failure{"server_down", true,
                u"[\r\nPROBLEM ON \"attach database\".\r\nUnable to complete network request to host \"localhost\".\r\n"
                u"-Failed to establish a connection.\r\nSQLCODE:-902\r\n]\r\n"_s,
                Cause::ServerUnreachable, u"无法连接 Firebird 服务"_s},
        Failure{"not_started", false, u"execve: No such file or directory"_s, Cause::NotStarted,
                u"无法运行 gbak（execve: No such file or directory）"_s},
        // As gbak 3.0.11 printed it on a full tmpfs, its input at its end.
        Failure{"full_disk", true,
                u"gbak:    writing data for table SALES\r\nDone with volume #1, \"/m/x.gbk\"\tPress return to reopen "
                u"that file, or type a new\r\n\tname followed by return to open a different file.  Name: \r\n"
                u"ERROR: Backup incomplete\r\n"_s,
                Cause::DiskFull, u"磁盘空间不足"_s},
        Failure{"other", true,
                u"gbak:creating file /d/nodir/out.gbk\r\ngbak: ERROR:cannot open backup file /d/nodir/out.gbk\r\n"_s,
                Cause::Other, u"gbak 出错：cannot open backup file /d/nodir/out.gbk"_s},
        // nbackup's bracket block ends with "]": its status lines say why.
        Failure{"nbackup_statement_refused", true,
                u"[\r\nPROBLEM ON \"end backup\".\r\nunsuccessful metadata update\r\n"
                u"-Database is not in the physical backup mode\r\nSQLCODE:-607\r\n]\r\n"_s,
                Cause::Other,
                u"gbak 出错：unsuccessful metadata update -Database is not in the physical backup mode"_s},
        Failure{"database_in_use", true,
                u"I/O error during \"lock\" operation for file \"/d/s.fdb\"\r\n-Database already opened with engine "
                u"instance, incompatible with current\r\n"_s,
                Cause::Other, u"gbak 出错：-Database already opened with engine instance, incompatible with current"_s},
        // Whatever an ended tool printed so far, it tells nothing of why.
        Failure{"overdue_after_a_refusal", true, u"gbak: ERROR:Your user name and password are not defined.\r\n"_s,
                Cause::Overdue, u"gbak 在 45 秒内没有结束，已被终止"_s, std::chrono::seconds(45)},
        Failure{"overdue_during_a_damage_report", true,
                u"Summary of validation errors\r\n\r\n\tNumber of record level errors\t: 96\r\n"_s, Cause::Overdue,
                u"gbak 在 10 分钟内没有结束，已被终止"_s, std::chrono::minutes(10)},
        Failure{"overdue_silent", true, QString(), Cause::Overdue, u"gbak 在 12 分 30 秒内没有结束，已被终止"_s,
                std::chrono::seconds(750)}),
    [](const auto &test) { return std::string(test.param.name); });

// gfix exits with 0 on a damaged database: its summary counts errors and
// warnings apart, and only errors are damage.
TEST(FirebirdTools, TellsValidationErrorsFromWarnings)
{
    const struct
    {
        const char *name;
        QString output;
        bool errors;
    } cases[] = {
        {"sound", {}, false},
        {"record errors",
         u"Summary of validation errors\n\n\tNumber of record level errors\t: 96\n\tNumber of pointer page warnings\t: 1\n"_s,
         true},
        {"a zeroed data page",
         u"Summary of validation errors\n\tNumber of data page errors\t: 1\n\tNumber of database page warnings\t: 1\n"_s,
         true},
        // Seen on copies taken under the backup lock while a till sold.
        {"pointer page bits lagging", u"Summary of validation errors\n\n\tNumber of pointer page warnings\t: 1\n"_s,
         false},
        {"a summary of no known form", u"Summary of validation errors\n\tsomething else\n"_s, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FirebirdTools::validationFoundErrors(c.output), c.errors);
    }
}

} // namespace
