// The snapshot's copy where no server takes the backup lock, and the
// release of a lock a killed job left, as the program's start does it.
#include "common/Exception.h"
#include "common/TQivSystem.h"
#include "platform/FileLock.h"

#include "settings/ProgramState.h"

#include "service/TConnectionModule.h"

#include "backup/BackupLockRecord.h"
#include "backup/DatabaseHeader.h"
#include "backup/FirebirdTools.h"
#include "backup/LiveSnapshot.h"
#include "backup/SplitFileName.h"
#include "backup/UploadJob.h"
#include "backup/UploadState.h"
#include "backup/WorkFolder.h"

#include "support/DatabaseWriter.h"
#include "support/FakeProgramControl.h"
#include "support/FirebirdDatabase.h"
#include "support/FirebirdServer.h"
#include "support/HostDirectory.h"
#include "support/RecordingJobView.h"
#include "support/RecordingMessageBox.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// A port nobody listens on: the server that does not answer.
QString silentServer()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return u"localhost/%1"_s.arg(probe.serverPort());
}

class LiveSnapshotCopy : public ::testing::Test
{
protected:
    LiveSnapshotCopy() { QDir().mkpath(dir.filePath(u"BackUp"_s)); }

    LiveSnapshot snapshot(const QString &database)
    {
        folder.emplace(dir.filePath(u"BackUp/"_s), database);
        return LiveSnapshot(*folder, database,
                            {u"/usr/bin/nbackup"_s, silentServer(), QProcessEnvironment::systemEnvironment()},
                            dir.filePath(u"BackUp/BackupLock.txt"_s));
    }
    QString target() const { return dir.filePath(u"BackUp/BackUp.qivdb"_s); }

    HostDirectory dir;
    std::optional<WorkFolder> folder;
};

TEST_F(LiveSnapshotCopy, CopiesAFileAtRestWhenNoServerAnswers)
{
    const QString database = dir.filePath(u"Data/SHOP.FDB"_s);
    FirebirdDatabase::create(database, 500);
    const LiveSnapshot::Copy copy = snapshot(database).take(target());
    EXPECT_EQ(copy.way, LiveSnapshot::Way::UnchangedFile);
    EXPECT_EQ(copy.note, u"数据库快照：未能加备份锁（无法连接 Firebird 服务），数据库在拷贝期间没有变化，直接拷贝"_s);
    EXPECT_EQ(dir.read(u"BackUp/BackUp.qivdb"_s), dir.read(u"Data/SHOP.FDB"_s));
    EXPECT_FALSE(dir.exists(u"BackUp/BackupLock.txt"_s));
}

// Without the lock, a file that is written all the while is never taken:
// each of the tries sees it change, and nothing is accepted.
TEST_F(LiveSnapshotCopy, RefusesAFileThatKeepsChanging)
{
    const QString database = dir.filePath(u"Data/BUSY.FDB"_s);
    dir.writeBytes(u"Data/BUSY.FDB"_s, QByteArray(48 * 1024 * 1024, 'x'));
    std::atomic<bool> writing = true;
    std::thread writer([&] {
        QFile file(database);
        file.open(QIODevice::ReadWrite | QIODevice::Unbuffered);
        QRandomGenerator random(7);
        while (writing) {
            file.seek(random.bounded(48) * 1024 * 1024);
            file.write(QByteArray(4096, 'y'));
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    try {
        snapshot(database).take(target());
        ADD_FAILURE() << "a copy of a file being written was taken";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(),
                  u"数据库在拷贝期间一直在变化，得不到完整的副本，本次不上传。\r"
                  u"未能通过 Firebird 服务加备份锁：无法连接 Firebird 服务"_s);
    }
    writing = false;
    writer.join();
}

// A shop program that opens the database itself, through the embedded
// engine, commits without pause while the snapshot copies: there is no
// server to take the lock, and each copy kept must be whole. How many are
// kept depends on the machine's timing and may be none; one kept that gfix
// finds errors in is the fault. Some 7 MB of database: under this till the
// stamps of size and millisecond times kept a torn copy in about one take
// of fifty (unlocked_copy_bench); exact stamps without the rest still kept
// a copy of half a commit in one run of this test out of four to twelve.
TEST_F(LiveSnapshotCopy, KeepsNoTornCopyOfAFileAnEmbeddedEngineWrites)
{
    constexpr int Rows = 50'000;
    constexpr int Takes = 100;
    const QString database = dir.filePath(u"Data/SHOP.FDB"_s);
    FirebirdDatabase::create(database, Rows);
    DatabaseWriter till(database, Rows);
    folder.emplace(dir.filePath(u"BackUp/"_s), database);
    // Without nbackup the snapshot goes straight to the copy of a still file.
    LiveSnapshot snapshot(*folder, database, {}, dir.filePath(u"BackUp/BackupLock.txt"_s));
    const qint64 committedBefore = till.committed();
    int kept = 0;
    for (int take = 0; take < Takes; ++take) {
        try {
            snapshot.take(target());
        } catch (const Exception &error) {
            EXPECT_TRUE(error.message().startsWith(u"数据库在拷贝期间一直在变化"_s)) << error.message().toStdString();
            continue;
        }
        ++kept;
        const QString report = FirebirdDatabase::validation(target());
        EXPECT_FALSE(FirebirdTools::validationFoundErrors(report)) << "take " << take << ":\n" << report.toStdString();
    }
    EXPECT_GT(till.committed(), committedBefore) << "the till stood still";
    EXPECT_EQ(till.failures(), QString());
    RecordProperty("kept", kept);
}

// What a job killed while it held the lock left in its record, and
// whether the lock on the database now is provably that one.
enum class Recorded { Granted, Asked, AnEarlierLock, ByAnOlderVersion };

struct LeftLock
{
    const char *name;
    Recorded recorded;
    bool released;
};

void PrintTo(const LeftLock &c, std::ostream *out)
{
    *out << c.name;
}

class ReleaseAtStart : public ::testing::TestWithParam<LeftLock>
{
protected:
    ReleaseAtStart()
    {
        FirebirdDatabase::create(database, 100);
        const TQivSystem cipher;
        dir.writeAnsi(u"System.ini"_s,
                      u"[DataBase]\r\nFile=Data/SHOP.FDB\r\nPassword="_s
                          + cipher.PowerEncry(QString::fromLatin1(FirebirdServer::Password), u"quilt"_s) + u"\r\n"_s);
        dir.writeUtf8(u"zlkw.ini"_s, u"[Firebird]\nServer="_s + server.name() + u'\n');
        state.BackDir = dir.filePath(u"BackUp/"_s);
        QDir().mkpath(state.BackDir);
        state.objectNames = SplitFileName(database);
        state.Nbackup = u"/usr/bin/nbackup"_s;
        programState.AppPath = dir.path();
        programState.LocalDataBaseFile = database;
    }

    bool nbackup(const QString &action) const
    {
        QProcess tool;
        tool.setProcessEnvironment(FirebirdServer::accountEnvironment());
        tool.start(u"nbackup"_s, {action, server.connection(database)});
        return tool.waitForFinished(60'000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }
    // The record as the job writes it before it asks for the lock.
    BackupLockRecord::Lock asked() const
    {
        return {server.connection(database),
                database,
                QDateTime::currentDateTimeUtc(),
                DatabaseHeader::backupIdOf(database),
                {}};
    }
    void leave(const BackupLockRecord::Lock &lock) const { BackupLockRecord(recordFile()).write(lock); }
    QString recordFile() const { return state.BackDir + UploadJob::LockRecordName; }
    DatabaseHeader::BackupLock lockState() const { return DatabaseHeader::backupLockOf(database); }

    const HostDirectory dir;
    FirebirdServer server;
    const QString database = dir.filePath(u"Data/SHOP.FDB"_s);
    UploadState state;
    ProgramState programState;
    RecordingJobView view;
    RecordingMessageBox messages;
    FakeProgramControl program;
    TConnectionModule module{messages, dir.programFile()};
    UploadJob job{{state, view, messages, program, module, programState, dir.programFile()}};
};

// The program's start releases the lock that a job killed while it held
// it left on the database when its record proves the lock its own: the
// identifier the server gave it, or, killed before it could note that, a
// lock begun since it asked. A lock taken after an administrator released
// that one, and a record that names no lock, are somebody else's. While
// a job runs (it holds the work folder), the start leaves it to that job.
TEST_P(ReleaseAtStart, ReleasesOnlyTheLockAKilledJobProvablyTook)
{
    const LeftLock &c = GetParam();
    BackupLockRecord::Lock record = asked();
    switch (c.recorded) {
    case Recorded::Granted:
        ASSERT_TRUE(nbackup(u"-L"_s));
        record.id = DatabaseHeader::backupIdOf(database);
        break;
    case Recorded::Asked:
        ASSERT_TRUE(nbackup(u"-L"_s));
        break;
    case Recorded::AnEarlierLock:
        ASSERT_TRUE(nbackup(u"-L"_s));
        record.id = DatabaseHeader::backupIdOf(database);
        ASSERT_TRUE(nbackup(u"-N"_s));
        ASSERT_TRUE(nbackup(u"-L"_s));
        break;
    case Recorded::ByAnOlderVersion:
        ASSERT_TRUE(nbackup(u"-L"_s));
        record.asked = {};
        record.before = {};
        break;
    }
    leave(record);
    ASSERT_EQ(lockState(), DatabaseHeader::BackupLock::Held);

    {
        FileLock running(WorkFolder::lockFileOf(state.BackDir));
        ASSERT_EQ(running.tryLock(), FileLock::Outcome::Acquired);
        job.ReleaseRecordedLock();
        EXPECT_EQ(lockState(), DatabaseHeader::BackupLock::Held);
        EXPECT_TRUE(QFileInfo::exists(recordFile()));
    }
    job.ReleaseRecordedLock();
    EXPECT_FALSE(QFileInfo::exists(recordFile()));
    EXPECT_EQ(messages.texts(), QStringList());
    if (c.released) {
        EXPECT_EQ(lockState(), DatabaseHeader::BackupLock::None);
        EXPECT_EQ(view.logLines,
                  QStringList{u"已解除上次上传未能解除的数据库备份锁："_s + server.connection(database)});
    } else {
        EXPECT_EQ(lockState(), DatabaseHeader::BackupLock::Held);
        EXPECT_EQ(view.logLines,
                  QStringList{u"数据库现在的备份锁不是上次上传加的那一个（那个锁已被解除），不解除它："_s
                              + server.connection(database)});
        EXPECT_TRUE(nbackup(u"-N"_s));
    }
}

INSTANTIATE_TEST_SUITE_P(Records, ReleaseAtStart,
                         ::testing::Values(LeftLock{"granted_and_noted", Recorded::Granted, true},
                                           LeftLock{"asked_for_not_yet_noted", Recorded::Asked, true},
                                           LeftLock{"released_by_somebody_and_locked_anew", Recorded::AnEarlierLock,
                                                    false},
                                           LeftLock{"noted_without_identity", Recorded::ByAnOlderVersion, false}),
                         [](const auto &test) { return std::string(test.param.name); });

// The server cannot release it: the owner is told at once, with the cause
// and the delta file that grows, and the record stays for the next try.
TEST_F(ReleaseAtStart, TellsTheOwnerOfALockItCannotRelease)
{
    BackupLockRecord::Lock record = asked();
    ASSERT_TRUE(nbackup(u"-L"_s));
    record.id = DatabaseHeader::backupIdOf(database);
    leave(record);
    server.stop();

    job.ReleaseRecordedLock();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith(
        u"数据库的备份锁未能解除（无法连接 Firebird 服务）！\r解除之前收银的每笔修改都写入 "_s + database
        + u".delta（现有 "_s))
        << messages.texts()[0].toStdString();
    EXPECT_TRUE(QFileInfo::exists(recordFile()));
    EXPECT_EQ(lockState(), DatabaseHeader::BackupLock::Held);

    // Told once an hour by the checks that come by every few minutes.
    job.ReleaseRecordedLock();
    EXPECT_EQ(messages.texts().size(), 1);

    server.start();
    job.ReleaseRecordedLock();
    EXPECT_EQ(lockState(), DatabaseHeader::BackupLock::None);
    EXPECT_FALSE(QFileInfo::exists(recordFile()));
}

// Somebody else's lock, held for hours: the owner hears since when and how
// much the delta holds; the lock itself is left to whoever took it.
TEST_F(ReleaseAtStart, TellsOfALockSomebodyElseHoldsForHours)
{
    ASSERT_TRUE(nbackup(u"-L"_s));
    const WorkFolder folder(state.BackDir, database);
    const LiveSnapshot snapshot(folder, database, {state.Nbackup, server.name(), FirebirdServer::accountEnvironment()},
                                recordFile());
    const QDateTime began = QFileInfo(database + u".delta"_s).birthTime();
    if (!began.isValid())
        GTEST_SKIP() << "this file system keeps no birth times";

    EXPECT_EQ(snapshot.longForeignLock(began.addSecs(LiveSnapshot::ForeignLockHours * 3600 - 60)), QString());
    EXPECT_TRUE(snapshot.longForeignLock(began.addSecs(LiveSnapshot::ForeignLockHours * 3600 + 60))
                    .startsWith(u"数据库自 "_s + began.toString(u"yyyy-MM-dd HH:mm"_s)
                                + u" 起一直处于备份锁定状态，锁定期间收银的修改已在 "_s + database
                                + u".delta 中积累了 "_s));

    // Ours, as its record proves, is released instead, never told of.
    leave({server.connection(database), database, began, {}, DatabaseHeader::backupIdOf(database)});
    EXPECT_EQ(snapshot.longForeignLock(began.addDays(1)), QString());
    EXPECT_TRUE(nbackup(u"-N"_s));
}

} // namespace
