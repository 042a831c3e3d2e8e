// The upload job of the Windows program, end to end: a host directory with
// Windows paths, the 7z.dll built here, and the Linux stand-in service over
// TCP. The stored archives and what they must hold are left in the output
// directory, where the Linux side checks them with 7zz after the run.
#include "common/TQivSystem.h"
#include "platform/WorkstationId.h"

#include "settings/ProgramState.h"

#include "service/MemTable.h"
#include "service/TClientRuleClient.h"
#include "service/TConnectionModule.h"
#include "service/TLogRuleClient.h"

#include "backup/SplitFileName.h"
#include "backup/UploadJob.h"
#include "backup/UploadState.h"

#include "support/FakeProgramControl.h"
#include "support/HostDirectory.h"
#include "support/RecordingJobView.h"
#include "support/RecordingMessageBox.h"
#include "windows/LinuxStandin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <windows.h>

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
        for (const QString &tool : {u"gfix.exe"_s, u"gbak.exe"_s, u"nbackup.exe"_s})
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

    // The Firebird tools' calls in order, with the account each got and the
    // size of the job's copy of the database at that moment.
    QStringList toolCalls() const
    {
        QFile calls(dir.filePath(u"Firebird/tool-calls.txt"_s));
        if (!calls.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(calls.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    QString workCopy() const { return state.BackDir + u"BackUp.qivdb"_s; }
    QString lockedDatabase() const { return u"localhost:"_s + programState.LocalDataBaseFile; }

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

// The database as Firebird's SuperServer holds it on Windows: open for
// reading and writing, shared for reading only. The job takes its backup
// lock through the server (nbackup.exe beside gfix.exe and gbak.exe),
// copies the file (a reader that does not share writing is refused),
// releases the lock, fixes the copy up, then checks and backs it up.
TEST_F(WineUploadJob, CopiesTheDatabaseUnderTheLockWhileTheServerHoldsIt)
{
    signIn(u"wine3"_s);
    state.IsCheckDataBase = true;
    state.Nbackup = dir.filePath(u"Firebird/nbackup.exe"_s);
    qputenv("ZLKW_STANDIN_WATCH", workCopy().toLocal8Bit());
    const QString held = dir.filePath(u"held"_s);
    QProcess server;
    server.start(QCoreApplication::applicationDirPath() + u"/hold-file.exe"_s,
                 {programState.LocalDataBaseFile, QDir::toNativeSeparators(held), u"rw"_s});
    for (int i = 0; i < 300 && !QFileInfo::exists(held); ++i)
        QThread::msleep(20);
    ASSERT_TRUE(QFileInfo::exists(held)) << "the holder did not take the database";
    // What the holder forbids: a reader that does not share writing.
    const HANDLE unshared = ::CreateFileW(reinterpret_cast<const wchar_t *>(programState.LocalDataBaseFile.utf16()),
                                          GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(unshared, INVALID_HANDLE_VALUE);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (unshared != INVALID_HANDLE_VALUE)
        ::CloseHandle(unshared);

    EXPECT_TRUE(upload(UploadJob::ManualType));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(server.state(), QProcess::Running) << "the holder let the database go during the job";
    QFile::remove(held);
    server.waitForFinished(10'000);
    qunsetenv("ZLKW_STANDIN_WATCH");

    const QString database = QString::number(QFileInfo(programState.LocalDataBaseFile).size());
    const QString account = u" [SYSDBA/password]"_s;
    const QStringList calls = toolCalls();
    ASSERT_EQ(calls.size(), 5) << calls.join(u'\n').toStdString();
    EXPECT_EQ(calls[0], u"nbackup -L "_s + lockedDatabase() + account + u" [watched: none]"_s);
    EXPECT_EQ(calls[1], u"nbackup -N "_s + lockedDatabase() + account + u" [watched: "_s + database + u']');
    EXPECT_EQ(calls[2], u"nbackup -F "_s + workCopy() + account + u" [watched: "_s + database + u']');
    EXPECT_TRUE(calls[3].startsWith(u"gfix -v -full "_s + workCopy() + account)) << calls[3].toStdString();
    EXPECT_TRUE(calls[4].startsWith(u"gbak -backup -v -t -ignore "_s + workCopy())) << calls[4].toStdString();
    const QStringList stored = LinuxStandin::storedArchives(u"wine3"_s);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(stored.last().endsWith(u" SHOP.gbk.7z"_s)) << stored.last().toStdString();
    EXPECT_TRUE(workFiles().isEmpty());
    leaveForTheLinuxSide(u"wine3"_s, u"held"_s);
}

// A copy that fails (here: a folder where the copy belongs) ends the job,
// and the lock taken for it is released all the same.
TEST_F(WineUploadJob, ReleasesTheLockWhenTheCopyFails)
{
    signIn(u"demo"_s);
    state.Nbackup = dir.filePath(u"Firebird/nbackup.exe"_s);
    QDir().mkpath(state.BackDir + u"BackUp.qivdb"_s);
    const qsizetype before = LinuxStandin::storedArchives(u"demo"_s).size();
    EXPECT_FALSE(upload(UploadJob::ManualType));
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().front().startsWith(u"文件异常:Cannot copy"_s))
        << messages.texts().front().toStdString();
    const QStringList calls = toolCalls();
    ASSERT_EQ(calls.size(), 2) << calls.join(u'\n').toStdString();
    EXPECT_TRUE(calls[0].startsWith(u"nbackup -L "_s + lockedDatabase())) << calls[0].toStdString();
    EXPECT_TRUE(calls[1].startsWith(u"nbackup -N "_s + lockedDatabase())) << calls[1].toStdString();
    EXPECT_EQ(LinuxStandin::storedArchives(u"demo"_s).size(), before);
    EXPECT_FALSE(QFileInfo::exists(state.BackDir + u"BackupLock.txt"_s));
}

// Shops install into folders with Chinese names (D:\翎舟XX管理系统\). A name
// of the database among the job's work files there (a hard link where gbak
// is to write its backup) stops the job before any tool writes.
TEST_F(WineUploadJob, GuardsTheDatabaseInAChineseHostDirectory)
{
    const QString host = u"翎舟超市管理系统/"_s;
    dir.writeBytes(host + u"Data/SHOP.FDB"_s, databaseBytes());
    programState.AppPath = dir.filePath(host);
    programState.LocalDataBaseFile = QDir::toNativeSeparators(dir.filePath(host + u"Data/SHOP.FDB"_s));
    state.BackDir = dir.filePath(host + u"BackUp/"_s);
    QDir().mkpath(state.BackDir);
    state.IsCheckDataBase = true;
    const QString backup = QDir::toNativeSeparators(state.BackDir + u"SHOP.gbk"_s);
    ASSERT_TRUE(::CreateHardLinkW(backup.toStdWString().c_str(), programState.LocalDataBaseFile.toStdWString().c_str(),
                                  nullptr));
    signIn(u"demo"_s);
    const qsizetype before = LinuxStandin::storedArchives(u"demo"_s).size();

    EXPECT_FALSE(upload(UploadJob::ManualType));
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().front().startsWith(u"文件异常:工作文件 "_s)
                && messages.texts().front().contains(u"是同一个文件"_s))
        << messages.texts().front().toStdString();
    EXPECT_EQ(dir.read(host + u"Data/SHOP.FDB"_s), databaseBytes());
    const QStringList calls = toolCalls();
    ASSERT_EQ(calls.size(), 1) << calls.join(u'\n').toStdString();
    EXPECT_TRUE(calls[0].startsWith(u"gfix -v -full "_s)) << calls[0].toStdString();
    EXPECT_EQ(LinuxStandin::storedArchives(u"demo"_s).size(), before);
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
