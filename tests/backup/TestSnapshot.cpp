#include "common/TQivSystem.h"

#include "settings/ProgramState.h"

#include "service/TConnectionModule.h"

#include "backup/FirebirdTools.h"
#include "backup/SplitFileName.h"
#include "backup/UploadJob.h"
#include "backup/UploadState.h"

#include "support/FakeProgramControl.h"
#include "support/FirebirdDatabase.h"
#include "support/FirebirdServer.h"
#include "support/HostDirectory.h"
#include "support/RecordingJobView.h"
#include "support/RecordingMessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A program directory next to a real Firebird database, with the real
// gfix and gbak found as the window finds them.
class Snapshot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FirebirdDatabase::create(dir.filePath(u"Data/SHOP.FDB"_s), 2000);
        hostPassword(u"masterkey"_s);
        programState.AppPath = dir.path();
        programState.LocalDataBaseFile = dir.filePath(u"Data/SHOP.FDB"_s);
        state.BackDir = dir.filePath(u"BackUp/"_s);
        QDir().mkpath(state.BackDir);
        state.objectNames = SplitFileName(programState.LocalDataBaseFile);
        const std::optional<QString> firebird = FirebirdTools::instanceDirectory({});
        ASSERT_TRUE(firebird.has_value());
        state.Gfix = FirebirdTools::gfix(*firebird);
        state.Gbak = FirebirdTools::gbak(*firebird);
    }

    void hostPassword(const QString &password)
    {
        const TQivSystem cipher;
        dir.writeAnsi(u"System.ini"_s,
                      u"[DataBase]\r\nFile=Data/SHOP.FDB\r\nUserName="_s + cipher.PowerEncry(u"SYSDBA"_s, u"quilt"_s)
                          + u"\r\nPassword="_s + cipher.PowerEncry(password, u"quilt"_s) + u"\r\n"_s);
    }

    bool snapshot()
    {
        return UploadJob({state, view, messages, program, module, programState, dir.programFile()})
            .BackUpDataBase(values);
    }

    QString backupFile() const { return state.BackDir + u"SHOP.gbk"_s; }

    HostDirectory dir;
    UploadState state;
    UploadJob::Values values;
    RecordingJobView view;
    RecordingMessageBox messages;
    FakeProgramControl program;
    ProgramState programState;
    TConnectionModule module{messages, dir.programFile()};
};

TEST_F(Snapshot, CopiesOnlyWhenCheckingIsOff)
{
    EXPECT_TRUE(snapshot());
    EXPECT_EQ(state.FBackUpDBPath, state.BackDir + u"BackUp.qivdb"_s);
    EXPECT_EQ(dir.read(u"BackUp/BackUp.qivdb"_s), dir.read(u"Data/SHOP.FDB"_s));
    EXPECT_EQ(values.Remark, QString());
    EXPECT_EQ(view.balloons, QStringList{u"拷贝临时文件"_s});
    EXPECT_EQ(view.infos, QStringList{u"正在拷贝临时文件！"_s});
    EXPECT_EQ(view.steps, 1);
    EXPECT_FALSE(QFileInfo::exists(backupFile()));
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(Snapshot, ValidatesAndBacksUpAGoodDatabase)
{
    state.IsCheckDataBase = true;
    EXPECT_TRUE(snapshot());
    EXPECT_EQ(values.Remark, u"数据已备份"_s);
    EXPECT_GT(QFileInfo(backupFile()).size(), 10'000);
    EXPECT_EQ(view.balloons, QStringList({u"拷贝临时文件"_s, u"正在检测数据库"_s, u"正在备份数据库"_s}));
    EXPECT_EQ(view.infos, QStringList({u"正在拷贝临时文件！"_s, u"正在检测数据安全性！"_s, u"正在备份数据！"_s}));
    EXPECT_EQ(
        view.descriptions,
        QStringList({u"如果数据库不健康！将影响您的使用速度"_s, u"备份可能需要几分钟时间！请耐心等待"_s, QString()}));
    EXPECT_TRUE(values.ToolMessage.contains(u"closing file, committing, and finishing"_s));
    EXPECT_TRUE(messages.texts().isEmpty());
}

// gfix exits with 0 on a damaged database; its report decides. A backup
// left by an earlier job must not pass for this one's either.
TEST_F(Snapshot, TreatsReportedValidationErrorsAsAFailedCheck)
{
    FirebirdDatabase::zeroLastDataPage(programState.LocalDataBaseFile);
    dir.writeBytes(u"BackUp/SHOP.gbk"_s, "left over by an earlier job");
    state.IsCheckDataBase = true;
    EXPECT_TRUE(snapshot());
    EXPECT_EQ(values.Remark, u"数据库错误"_s);
    EXPECT_TRUE(values.ToolMessage.contains(u"Summary of validation errors"_s));
    EXPECT_EQ(messages.texts(), QStringList{u"数据库可能存在错误！请尽快联系翎舟软件"_s});
    EXPECT_EQ(view.balloons, QStringList({u"拷贝临时文件"_s, u"正在检测数据库"_s}));
    EXPECT_FALSE(QFileInfo::exists(backupFile()));
}

// Through a server (as on a Windows shop's), gfix is refused with a wrong
// database password, as gbak would be (the embedded engine accepts any).
// That is no damage: the owner is told the real cause, and the copy is
// uploaded unchecked.
TEST_F(Snapshot, NamesTheCauseWhenTheServerRefusesTheCheck)
{
    const FirebirdServer server;
    qputenv("FIREBIRD", QFile::encodeName(server.clientConfiguration()));
    hostPassword(u"wrong"_s);
    state.IsCheckDataBase = true;
    EXPECT_TRUE(snapshot());
    qunsetenv("FIREBIRD");
    EXPECT_EQ(values.Remark, u"数据库未能检测"_s);
    EXPECT_EQ(messages.texts(), QStringList{u"无法检测数据库！将上传未经检测的数据\r失败原因：数据帐户密码有误"_s});
    EXPECT_TRUE(values.ToolMessage.contains(u"Your user name and password are not defined"_s));
    EXPECT_FALSE(QFileInfo::exists(backupFile()));
    EXPECT_TRUE(QFileInfo::exists(state.FBackUpDBPath));
}

// The tools get their arguments as separate items, and their account in
// their environment: a password with a quote and a blank stays whole.
TEST_F(Snapshot, GivesTheToolsTheirCommandLinesItemByItem)
{
    for (const QString &tool : {u"gfix"_s, u"gbak"_s}) {
        dir.writeBytes(u"fake/"_s + tool,
                       "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> \"$0.args\"\n"
                       "printf '%s|%s' \"$ISC_USER\" \"$ISC_PASSWORD\" > \"$0.account\"\n");
        QFile::setPermissions(dir.filePath(u"fake/"_s + tool), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    state.Gfix = dir.filePath(u"fake/gfix"_s);
    state.Gbak = dir.filePath(u"fake/gbak"_s);
    hostPassword(u"pass\"word x"_s);
    state.IsCheckDataBase = true;
    EXPECT_TRUE(snapshot());
    EXPECT_EQ(QString::fromUtf8(dir.read(u"fake/gfix.args"_s)), u"[-v][-full]["_s + state.FBackUpDBPath + u']');
    EXPECT_EQ(QString::fromUtf8(dir.read(u"fake/gbak.args"_s)),
              u"[-backup][-v][-t][-ignore]["_s + state.FBackUpDBPath + u"]["_s + backupFile() + u']');
    // The account travels in the environment, out of sight of other users.
    EXPECT_EQ(QString::fromUtf8(dir.read(u"fake/gfix.account"_s)), u"SYSDBA|pass\"word x"_s);
    EXPECT_EQ(QString::fromUtf8(dir.read(u"fake/gbak.account"_s)), u"SYSDBA|pass\"word x"_s);
}

TEST_F(Snapshot, EndsTheProgramWhenTheDatabaseIsGone)
{
    QFile::remove(programState.LocalDataBaseFile);
    EXPECT_FALSE(snapshot());
    EXPECT_EQ(messages.texts(), QStringList{u"备份文件不存在！请检查配置路径的文件 并重新启动程序"_s});
    EXPECT_EQ(program.terminations, 1);
}

struct ToolFault
{
    const char *name;
    QString tool;
    QString remark;
    QString message;
};

void PrintTo(const ToolFault &c, std::ostream *out)
{
    *out << c.name;
}

class SnapshotToolFaults : public Snapshot, public ::testing::WithParamInterface<ToolFault>
{
};

// A server installed without its command-line tools, or a tool that
// cannot start: the check is not made, the owner learns which tool and
// where it was looked for, and the raw copy goes up as after a failed
// check. Never the damage alarm.
TEST_P(SnapshotToolFaults, CountAsACheckNotMade)
{
    const ToolFault &c = GetParam();
    const QString tool = dir.filePath(c.tool);
    if (c.tool.endsWith(u"gfix"_s))
        state.Gfix = tool;
    else
        state.Gbak = tool;
    if (c.tool.startsWith(u"garbage/"_s)) {
        dir.writeBytes(c.tool, "no program at all");
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    state.IsCheckDataBase = true;
    EXPECT_TRUE(snapshot());
    EXPECT_EQ(values.Remark, c.remark);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().front().startsWith(QString(c.message).replace(u"<tool>"_s, tool)))
        << messages.texts().front().toStdString();
    EXPECT_TRUE(QFileInfo(state.FBackUpDBPath).isFile());
    EXPECT_FALSE(QFileInfo::exists(backupFile()));
}

INSTANTIATE_TEST_SUITE_P(
    Snapshot, SnapshotToolFaults,
    ::testing::Values(
        ToolFault{"gfix_missing", u"no/bin/gfix"_s, u"数据库未能检测"_s,
                  u"无法检测数据库！将上传未经检测的数据\r失败原因：找不到 Firebird 的工具 gfix（查找过：<tool>），"
                  u"Firebird 可能安装时未带命令行工具"_s},
        ToolFault{"gbak_missing", u"no/bin/gbak"_s, u"备份数据库失败"_s,
                  u"备份数据失败！ 将上传备份前的数据\r失败原因：找不到 Firebird 的工具 gbak（查找过：<tool>），"
                  u"Firebird 可能安装时未带命令行工具"_s},
        ToolFault{"gfix_cannot_start", u"garbage/bin/gfix"_s, u"数据库未能检测"_s,
                  u"无法检测数据库！将上传未经检测的数据\r失败原因：无法运行 gfix（"_s}),
    [](const auto &test) { return std::string(test.param.name); });

TEST_F(Snapshot, FailsWithItsMessageWhenTheCopyFails)
{
    dir.writeBytes(u"occupied"_s, "a file where the backup directory should be");
    state.BackDir = dir.filePath(u"occupied/"_s);
    EXPECT_FALSE(snapshot());
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().front().startsWith(u"文件异常:Cannot copy"_s));
}

TEST_F(Snapshot, FailsWithItsMessageForADatabaseNameWithoutADot)
{
    QFile::rename(programState.LocalDataBaseFile, dir.filePath(u"Data/SHOPDB"_s));
    programState.LocalDataBaseFile = dir.filePath(u"Data/SHOPDB"_s);
    state.objectNames = SplitFileName(programState.LocalDataBaseFile);
    state.IsCheckDataBase = true;
    EXPECT_FALSE(snapshot());
    EXPECT_EQ(messages.texts(), QStringList{u"文件异常:List index out of bounds (1)"_s});
}

} // namespace
