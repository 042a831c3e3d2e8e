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

// The program's start releases the lock that a job killed while it held
// it left on the database, named by the job's record; while a job runs
// (it holds the work folder), the start leaves it to that job.
TEST(ReleaseAtStart, ReleasesTheLockAKilledJobRecorded)
{
    const HostDirectory dir;
    const FirebirdServer server;
    const QString database = dir.filePath(u"Data/SHOP.FDB"_s);
    FirebirdDatabase::create(database, 100);
    const TQivSystem cipher;
    dir.writeAnsi(u"System.ini"_s,
                  u"[DataBase]\r\nFile=Data/SHOP.FDB\r\nPassword="_s
                      + cipher.PowerEncry(QString::fromLatin1(FirebirdServer::Password), u"quilt"_s) + u"\r\n"_s);
    dir.writeUtf8(u"zlkw.ini"_s, u"[Firebird]\nServer="_s + server.name() + u'\n');
    UploadState state;
    state.BackDir = dir.filePath(u"BackUp/"_s);
    QDir().mkpath(state.BackDir);
    state.objectNames = SplitFileName(database);
    state.Nbackup = u"/usr/bin/nbackup"_s;
    ProgramState programState;
    programState.AppPath = dir.path();
    programState.LocalDataBaseFile = database;
    RecordingJobView view;
    RecordingMessageBox messages;
    FakeProgramControl program;
    TConnectionModule module{messages, dir.programFile()};
    UploadJob job({state, view, messages, program, module, programState, dir.programFile()});

    // What the killed job left: the lock on the database, and its record.
    BackupLockRecord(state.BackDir + UploadJob::LockRecordName).write({server.connection(database), database});
    QProcess nbackup;
    nbackup.setProcessEnvironment(FirebirdServer::accountEnvironment());
    nbackup.start(u"nbackup"_s, {u"-L"_s, server.connection(database)});
    ASSERT_TRUE(nbackup.waitForFinished(60'000) && nbackup.exitCode() == 0);
    ASSERT_EQ(DatabaseHeader::backupLockOf(database), DatabaseHeader::BackupLock::Held);

    {
        FileLock running(WorkFolder::lockFileOf(state.BackDir));
        ASSERT_EQ(running.tryLock(), FileLock::Outcome::Acquired);
        job.ReleaseRecordedLock();
        EXPECT_EQ(DatabaseHeader::backupLockOf(database), DatabaseHeader::BackupLock::Held);
    }
    job.ReleaseRecordedLock();
    EXPECT_EQ(DatabaseHeader::backupLockOf(database), DatabaseHeader::BackupLock::None);
    EXPECT_FALSE(dir.exists(u"BackUp/BackupLock.txt"_s));
    EXPECT_EQ(view.logLines, QStringList{u"已解除上次上传未能解除的数据库备份锁："_s + server.connection(database)});
}

} // namespace
