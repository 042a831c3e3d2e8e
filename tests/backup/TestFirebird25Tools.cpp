// What an upload makes of Firebird 2.5's tools, which shops on an old
// Windows still run (in the installation's bin/): stand-ins print 2.5's own
// texts and exit with its codes, and the job finds and runs them as it runs
// the real ones. Firebird 2.5 cannot be had here, so its tools are these
// scripts. The texts are read from Firebird's sources at tag R2_5_9:
// nbackup's from src/utilities/nbackup.cpp (a database error as "[",
// PROBLEM ON "<step>".", the status, "SQLCODE:-nnn", "]" in pr_error, then
// "Failure: Database error"; its own errors as one "Failure: ..." line, from
// b_error::raise), the status texts from src/include/gen/msgs.h, gfix's and
// gbak's from src/msgs/messages2.sql (facilities 3 and 12). Every tool
// exits with 1 on failure; gfix exits with 0 also after its summary.
#include "common/TQivSystem.h"

#include "settings/ProgramState.h"

#include "service/TConnectionModule.h"

#include "backup/FirebirdTools.h"
#include "backup/SplitFileName.h"
#include "backup/UploadJob.h"
#include "backup/UploadState.h"

#include "support/FakeProgramControl.h"
#include "support/FirebirdDatabase.h"
#include "support/HostDirectory.h"
#include "support/RecordingJobView.h"
#include "support/RecordingMessageBox.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString OwnLockNote = u"数据库快照：在 Firebird 服务 localhost 的备份锁下拷贝"_s;

QString unlockedNote(const QString &why)
{
    return u"数据库快照：未能加备份锁（"_s + why + u"），数据库在拷贝期间没有变化，直接拷贝"_s;
}

// One stand-in for each tool: it notes its arguments and the account its
// environment carries, then answers the call whose first argument the
// test scripted with the text and the exit code given; any other call
// prints nothing and succeeds, as the real tools do when all is well.
const char StandIn[] = "#!/bin/sh\n"
                       "printf '%s|%s|%s\\n' \"$*\" \"$ISC_USER\" \"$ISC_PASSWORD\" >> \"$0.calls\"\n"
                       "answer=\"$0.answer$1\"\n"
                       "[ -f \"$answer\" ] || exit 0\n"
                       "cat \"$answer\" >&2\n"
                       "exit \"$(cat \"$answer.code\")\"\n";

// A program directory beside a real database, and a Firebird 2.5
// installation of stand-ins where the client looks for the tools.
class Firebird25 : public ::testing::Test
{
protected:
    Firebird25()
    {
        FirebirdDatabase::create(database, 10);
        const TQivSystem cipher;
        dir.writeAnsi(u"System.ini"_s,
                      u"[DataBase]\r\nFile=Data/SHOP.FDB\r\nUserName="_s + cipher.PowerEncry(u"SYSDBA"_s, u"quilt"_s)
                          + u"\r\nPassword="_s + cipher.PowerEncry(u"masterkey"_s, u"quilt"_s) + u"\r\n"_s);
        for (const QString &tool : {u"gfix"_s, u"gbak"_s, u"nbackup"_s}) {
            dir.writeBytes(u"Firebird/bin/"_s + tool, StandIn);
            QFile::setPermissions(dir.filePath(u"Firebird/bin/"_s + tool),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const QString instance = dir.filePath(u"Firebird/"_s);
        state.Gfix = FirebirdTools::gfix(instance);
        state.Gbak = FirebirdTools::gbak(instance);
        state.Nbackup = FirebirdTools::nbackup(instance);
        programState.AppPath = dir.path();
        programState.LocalDataBaseFile = database;
        state.BackDir = dir.filePath(u"BackUp/"_s);
        QDir().mkpath(state.BackDir);
        state.objectNames = SplitFileName(database);
        state.IsCheckDataBase = true;
    }

    // `tool` answers a call whose first argument is `action` with `printed`
    // (newlines as the tool writes them) and exit code `code`.
    void answer(const QString &tool, const QString &action, const QString &printed, int code) const
    {
        const QString answerFile = u"Firebird/bin/"_s + tool + u".answer"_s + action;
        dir.writeBytes(answerFile, printed.toUtf8());
        dir.writeBytes(answerFile + u".code"_s, QByteArray::number(code));
    }
    QStringList calls(const QString &tool) const
    {
        return QString::fromUtf8(dir.read(u"Firebird/bin/"_s + tool + u".calls"_s)).split(u'\n', Qt::SkipEmptyParts);
    }

    bool snapshot()
    {
        return UploadJob({state, view, messages, program, module, programState, dir.programFile()})
            .BackUpDataBase(values);
    }

    HostDirectory dir;
    const QString database = dir.filePath(u"Data/SHOP.FDB"_s);
    UploadState state;
    UploadJob::Values values;
    RecordingJobView view;
    RecordingMessageBox messages;
    FakeProgramControl program;
    ProgramState programState;
    TConnectionModule module{messages, dir.programFile()};
};

// <copy> and <backup> stand for the job's copy and its gbak file, in the
// texts and in what the job shows.
struct Answer
{
    const char *name;
    const char *tool;
    const char *action;
    QString printed;
    int code;
    // What the job concludes and shows: whether the stage went on, the
    // remark it records, what the owner is told, the snapshot's log line.
    bool copied;
    QString remark;
    QStringList told;
    QString note;
};

void PrintTo(const Answer &c, std::ostream *out)
{
    *out << c.name;
}

class Firebird25Answers : public Firebird25, public ::testing::WithParamInterface<Answer>
{
};

TEST_P(Firebird25Answers, AreReadAsTheToolMeantThem)
{
    const Answer &c = GetParam();
    const QString backup = state.BackDir + u"SHOP.gbk"_s;
    const auto placed = [&](QString text) {
        return text.replace(u"<copy>"_s, state.BackDir + UploadJob::WorkCopyName).replace(u"<backup>"_s, backup);
    };
    answer(QString::fromLatin1(c.tool), QString::fromLatin1(c.action), placed(c.printed), c.code);

    EXPECT_EQ(snapshot(), c.copied);
    EXPECT_EQ(values.Remark, c.remark);
    QStringList told;
    for (const QString &text : c.told)
        told << placed(text);
    EXPECT_EQ(messages.texts(), told);
    EXPECT_EQ(view.logLines, c.note.isEmpty() ? QStringList() : QStringList{c.note});
    EXPECT_FALSE(dir.exists(u"BackUp/"_s + UploadJob::LockRecordName));
}

const QString CannotCheck = u"无法检测数据库！将上传未经检测的数据\r失败原因："_s;
const QString CannotBackUp = u"备份数据失败！ 将上传备份前的数据\r失败原因："_s;
const QString Damaged = u"数据库可能存在错误！请尽快联系翎舟软件"_s;

INSTANTIATE_TEST_SUITE_P(
    Firebird25, Firebird25Answers,
    ::testing::Values(
        // gbak -v: messages 166, 75, 142, 176 of facility 12, each after
        // "gbak:" (169).
        Answer{"all_well",
               "gbak",
               "-backup",
               u"gbak:readied database <copy> for backup\ngbak:creating file <backup>\n"
               u"gbak:    writing data for table SALES\ngbak:closing file, committing, and finishing. 9216 bytes "
               u"written\n"_s,
               0,
               true,
               u"数据已备份"_s,
               {},
               OwnLockNote},

        // nbackup -L through the server: the lock is not had, and the
        // owner's words for why go into the log of the copy made without it.
        Answer{"lock_login_refused",
               "nbackup",
               "-L",
               u"[\nPROBLEM ON \"attach database\".\nYour user name and password are not defined. Ask your database "
               u"administrator to set up a Firebird login.\nSQLCODE:-902\n]\nFailure: Database error\n"_s,
               1,
               true,
               u"数据已备份"_s,
               {},
               unlockedNote(u"数据帐户密码有误"_s)},
        // inet.cpp's connect error ends with the system's text, here an
        // English Windows's.
        Answer{"lock_server_down",
               "nbackup",
               "-L",
               u"[\nPROBLEM ON \"attach database\".\nUnable to complete network request to host \"localhost\".\n"
               u"-Failed to establish a connection.\n-No connection could be made because the target machine "
               u"actively refused it.\nSQLCODE:-902\n]\nFailure: Database error\n"_s,
               1,
               true,
               u"数据已备份"_s,
               {},
               unlockedNote(u"无法连接 Firebird 服务"_s)},
        // dyn_mod.epp, change_backup_mode: DYN message 217 while the
        // statement runs, not at its commit.
        Answer{"lock_already_taken",
               "nbackup",
               "-L",
               u"[\nPROBLEM ON \"begin backup\".\nunsuccessful metadata update\n-Database is already in the "
               u"physical backup mode\nSQLCODE:-607\n]\nFailure: Database error\n"_s,
               1,
               true,
               u"数据已备份"_s,
               {},
               unlockedNote(
                   u"nbackup 出错：unsuccessful metadata update -Database is already in the physical backup mode"_s)},
        // change_backup_mode's locksmith check, wrapped by
        // DYN_modify_database in DYN message 84.
        Answer{"lock_neither_sysdba_nor_owner",
               "nbackup",
               "-L",
               u"[\nPROBLEM ON \"begin backup\".\nunsuccessful metadata update\n-MODIFY DATABASE failed\n"
               u"-Unable to perform operation.  You must be either SYSDBA or owner of the database\n"
               u"SQLCODE:-607\n]\nFailure: Database error\n"_s,
               1,
               true,
               u"数据已备份"_s,
               {},
               unlockedNote(u"数据帐户不是 SYSDBA 或数据库的所有者"_s)},
        // nbackup -F on the copy: fixup_database's own refusal, which
        // gives the state the copy is in.
        Answer{"fixup_refused",
               "nbackup",
               "-F",
               u"Failure: Database is not in state (0) to be safely fixed up\n"_s,
               1,
               false,
               QString(),
               {u"文件异常:无法清除数据库副本的备份锁状态（nbackup -F）：nbackup 出错：Database is not in state (0) "
                u"to be safely fixed up"_s},
               QString()},
        Answer{"fixup_cannot_open",
               "nbackup",
               "-F",
               u"Failure: Error (13) opening database file: <copy>\n"_s,
               1,
               false,
               QString(),
               {u"文件异常:无法清除数据库副本的备份锁状态（nbackup -F）：nbackup 出错：Error (13) opening "
                u"database file: <copy>"_s},
               QString()},

        // gfix -v -full: alice.cpp prints message 24, then 55 to 61 for
        // the counters that are not zero, and exits with 0.
        Answer{"validation_errors",
               "gfix",
               "-v",
               u"Summary of validation errors\n\n\tNumber of record level errors\t: 96\n"
               u"\tNumber of data page errors\t: 1\n\tNumber of database page errors\t: 1\n"_s,
               0,
               true,
               u"数据库错误"_s,
               {Damaged},
               OwnLockNote},
        // With the server stopped, 2.5's client reaches it through its
        // local protocol only (xnet.cpp, connect_init) and has no engine
        // of its own to open the file with (why.cpp keeps the error when
        // no subsystem serves).
        Answer{"validation_server_stopped",
               "gfix",
               "-v",
               u"unavailable database\n"_s,
               1,
               true,
               u"数据库未能检测"_s,
               {CannotCheck + u"无法连接 Firebird 服务"_s},
               OwnLockNote},
        Answer{"validation_login_refused",
               "gfix",
               "-v",
               u"Your user name and password are not defined. Ask your database administrator to set up a "
               u"Firebird login.\n"_s,
               1,
               true,
               u"数据库未能检测"_s,
               {CannotCheck + u"数据帐户密码有误"_s},
               OwnLockNote},
        // 2.5 spells it in lower case.
        Answer{"validation_connection_lost",
               "gfix",
               "-v",
               u"connection lost to database\n"_s,
               1,
               true,
               u"数据库未能检测"_s,
               {CannotCheck + u"无法连接 Firebird 服务"_s},
               OwnLockNote},
        // err.cpp's bug check text; BUGCHECK(291) is at vio.cpp line 543.
        Answer{"validation_bug_check",
               "gfix",
               "-v",
               u"internal Firebird consistency check (cannot find record back version (291), file: vio.cpp "
               u"line: 543)\n"_s,
               1,
               true,
               u"数据库错误"_s,
               {Damaged},
               OwnLockNote},

        // gbak -backup: each status line after "gbak: ERROR:" (256), the
        // later ones indented, then message 83.
        Answer{"backup_server_stopped",
               "gbak",
               "-backup",
               u"gbak: ERROR:unavailable database\ngbak:Exiting before completion due to errors\n"_s,
               1,
               true,
               u"备份数据库失败"_s,
               {CannotBackUp + u"无法连接 Firebird 服务"_s},
               OwnLockNote},
        // cch.cpp, page_validation_error: 2.5 gives the page types as numbers
        // (5 data, 0 undefined).
        Answer{"backup_page_of_wrong_type",
               "gbak",
               "-backup",
               u"gbak: ERROR:database file appears corrupt (<copy>)\ngbak: ERROR:    wrong page type\n"
               u"gbak: ERROR:    page 3189 is of wrong type (expected 5, found 0)\n"
               u"gbak: ERROR:gds_$receive failed\ngbak:Exiting before completion due to errors\n"_s,
               1,
               true,
               u"备份数据库失败"_s,
               {CannotBackUp + u"数据库可能存在错误"_s},
               OwnLockNote},
        // mvol.cpp, prompt_for_name at the end of its input: messages 225,
        // 226, 228, 229.
        Answer{"backup_disk_full",
               "gbak",
               "-backup",
               u"gbak:    writing data for table SALES\nDone with volume #1, \"<backup>\"\tPress return to reopen "
               u"that file, or type a new\n\tname followed by return to open a different file.  Name: \n\n"
               u"ERROR: Backup incomplete"_s,
               1,
               true,
               u"备份数据库失败"_s,
               {CannotBackUp + u"磁盘空间不足"_s},
               OwnLockNote}),
    [](const auto &test) { return std::string(test.param.name); });

// 2.5's nbackup takes a switch by its first letter (-UNLOCK would be -U,
// the user's name): the snapshot gives it -L, -N and -F alone, each with
// the one path it acts on, and the account in the environment, which 2.5's
// client library reads for every attachment (why.cpp, setLogin).
TEST_F(Firebird25, GivesNbackupOnlyTheSwitchesItReadsByTheirFirstLetter)
{
    ASSERT_TRUE(snapshot());
    const QString connection = u"localhost:"_s + database;
    const QString copy = state.BackDir + UploadJob::WorkCopyName;
    EXPECT_EQ(calls(u"nbackup"_s),
              QStringList({u"-L "_s + connection + u"|SYSDBA|masterkey"_s,
                           u"-N "_s + connection + u"|SYSDBA|masterkey"_s, u"-F "_s + copy + u"|SYSDBA|masterkey"_s}));
    EXPECT_EQ(calls(u"gfix"_s), QStringList{u"-v -full "_s + copy + u"|SYSDBA|masterkey"_s});
}

} // namespace
