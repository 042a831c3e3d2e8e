// The upload job of the Windows program, end to end: a host directory with
// Windows paths, the 7z.dll built here, and the Linux stand-in service over
// TCP. The stored archives and what they must hold are left in the output
// directory, where the Linux side checks them with 7zz after the run.
#include "FakeProgramControl.h"
#include "HostDirectory.h"
#include "LinuxStandin.h"
#include "MemTable.h"
#include "ProgramState.h"
#include "RecordingJobView.h"
#include "RecordingMessageBox.h"
#include "SplitFileName.h"
#include "TClientRuleClient.h"
#include "TConnectionModule.h"
#include "TLogRuleClient.h"
#include "TQivSystem.h"
#include "UploadJob.h"
#include "UploadState.h"
#include "WorkstationId.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Two megabytes that pack to something, like a database does.
QByteArray databaseBytes()
{
    QByteArray bytes;
    QRandomGenerator random(2026);
    while (bytes.size() < 2 * 1024 * 1024) {
        bytes += "ROW " + QByteArray::number(random.generate() % 100000) + " 翎舟示范超市 ";
        bytes += QByteArray(64, static_cast<char>(random.generate() & 0xFF));
    }
    return bytes;
}

class WineUploadJob : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(LinuxStandin::address().isEmpty()) << "run through scripts/windows --test";
        dir.writeBytes(u"Data/SHOP.FDB"_s, databaseBytes());
        dir.writeAnsi(u"System.ini"_s, u"[DataBase]\r\nFile=Data\\SHOP.FDB\r\n"_s);
        dir.writeUtf8(u"zlkw.ini"_s,
                      u"[Server]\nServer="_s + LinuxStandin::address() + u"\n[Vendor]\nDownloadBase="_s
                          + LinuxStandin::httpBase() + u'\n');
        QFile::copy(QCoreApplication::applicationDirPath() + u"/7z.dll"_s, dir.filePath(u"7z.dll"_s));
        programState.AppPath = dir.path();
        programState.LocalDataBaseFile = QDir::toNativeSeparators(dir.filePath(u"Data/SHOP.FDB"_s));
        state.BackDir = dir.filePath(u"BackUp/"_s);
        QDir().mkpath(state.BackDir);
        state.objectNames = SplitFileName(programState.LocalDataBaseFile);
        QDir().mkpath(dir.filePath(u"Firebird"_s));
        for (const QString &tool : {u"gfix.exe"_s, u"gbak.exe"_s})
            QFile::copy(QCoreApplication::applicationDirPath() + u'/' + tool, dir.filePath(u"Firebird/"_s + tool));
        state.Gfix = dir.filePath(u"Firebird/gfix.exe"_s);
        state.Gbak = dir.filePath(u"Firebird/gbak.exe"_s);
    }

    void signIn(const QString &account)
    {
        state.LoginName = account;
        module.ReConnectDataBase();
        QString message;
        QDateTime date;
        ASSERT_TRUE(TClientRuleClient(module.ServiceConnection())
                        .CheckUser(account, TQivSystem().PowerEncry(u"demo123"_s + account, u"quilt"_s),
                                   WorkstationId::current(), message, programState.SignInStatus, date));
    }

    bool upload(const QString &type)
    {
        return UploadJob({state, view, messages, program, module, programState, dir.programFile()}).RunUpload(type);
    }

    // The newest stored archive, copied with the bytes its entry must hold
    // to the output directory as NAME.7z and NAME.expected.
    void leaveForTheLinuxSide(const QString &account, const QString &name)
    {
        const QStringList stored = LinuxStandin::storedArchives(account);
        ASSERT_FALSE(stored.isEmpty());
        const QString output = LinuxStandin::outputDirectory() + u'/' + name;
        QFile::remove(output + u".7z"_s);
        ASSERT_TRUE(QFile::copy(LinuxStandin::archivePath(account, stored.last()), output + u".7z"_s));
        QFile expected(output + u".expected"_s);
        ASSERT_TRUE(expected.open(QIODevice::WriteOnly));
        expected.write(dir.read(u"Data/SHOP.FDB"_s));
    }

    QStringList workFiles() const { return QDir(state.BackDir).entryList(QDir::Files); }

    MemTable log(const QString &account)
    {
        return MemTable::fromPacket(
            TLogRuleClient(module.ServiceConnection()).GetVByUserName(account).value_or(QByteArray()));
    }

    HostDirectory dir;
    UploadState state;
    RecordingJobView view;
    RecordingMessageBox messages;
    FakeProgramControl program;
    ProgramState programState;
    TConnectionModule module{messages, dir.programFile()};
};

TEST_F(WineUploadJob, UploadsTheCopyOfTheDatabase)
{
    signIn(u"demo"_s);
    const qsizetype before = LinuxStandin::storedArchives(u"demo"_s).size();
    EXPECT_TRUE(upload(UploadJob::ManualType));
    const QStringList stored = LinuxStandin::storedArchives(u"demo"_s);
    ASSERT_EQ(stored.size(), before + 1);
    EXPECT_TRUE(stored.last().startsWith(u"demo "_s) && stored.last().endsWith(u" SHOP.FDB.7z"_s))
        << stored.last().toStdString();
    EXPECT_EQ(view.balloons.back(), u"数据成功上传！"_s);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_TRUE(workFiles().isEmpty());
    const MemTable rows = log(u"demo"_s);
    ASSERT_GE(rows.rowCount(), 1);
    EXPECT_EQ(rows.text(0, u"F_TYPE"_s), u"手动上传"_s);
    EXPECT_EQ(rows.text(0, u"F_CLIENTPATH"_s), programState.LocalDataBaseFile);
    leaveForTheLinuxSide(u"demo"_s, u"copy"_s);
}

TEST_F(WineUploadJob, ChecksAndBacksUpWithTheFirebirdToolsBeforePacking)
{
    signIn(u"wine2"_s);
    state.IsCheckDataBase = true;
    EXPECT_TRUE(upload(UploadJob::AutomaticType));
    const QStringList stored = LinuxStandin::storedArchives(u"wine2"_s);
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_TRUE(stored.last().endsWith(u" SHOP.gbk.7z"_s)) << stored.last().toStdString();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(log(u"wine2"_s).text(0, u"F_REMARK"_s), u"数据已备份"_s);

    QFile calls(dir.filePath(u"Firebird/tool-calls.txt"_s));
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(calls.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].section(u" ["_s, 0, 0), u"gfix -v -full "_s + state.BackDir + u"BackUp.qivdb"_s);
    EXPECT_TRUE(lines[1].startsWith(u"gbak -backup -v -t -ignore "_s)) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(u" [SYSDBA/password]"_s)) << lines[1].toStdString();
    EXPECT_TRUE(workFiles().isEmpty());
    leaveForTheLinuxSide(u"wine2"_s, u"backup"_s);
}

} // namespace
