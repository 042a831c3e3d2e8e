// The shop's database as a shop runs it: a Firebird server holds it (Debian's
// server as a private instance, FirebirdServer) and a till commits sales
// through that server without pause (DatabaseWriter) while the real
// zlkw-tool uploads it to the stand-in service. A byte copy of such a file
// is torn more often than not; every archive stored here must restore
// clean, the database must be out of its backup lock afterwards, and the
// till must never notice the job.
#include "backup/BackupLockRecord.h"
#include "backup/DatabaseHeader.h"
#include "backup/LockRoom.h"

#include "faults/ShopHost.h"
#include "support/DatabaseWriter.h"
#include "support/FirebirdDatabase.h"
#include "support/FirebirdServer.h"
#include "support/TmpfsMount.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Some 7 MB of database: a plain copy of it under the till's load was torn
// in 7 of 12 tries.
constexpr int Rows = 50'000;

const QString Alarm = u"数据库可能存在错误"_s;

// Until the file has not changed for two seconds: the server has written
// what the till's last transactions and their garbage left.
bool waitUntilAtRest(const QString &file)
{
    QElapsedTimer elapsed;
    elapsed.start();
    QDateTime last = QFileInfo(file).lastModified();
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 2000) {
        if (elapsed.elapsed() > 60'000)
            return false;
        QThread::msleep(100);
        const QDateTime now = QFileInfo(file).lastModified();
        if (now != last) {
            last = now;
            quiet.restart();
        }
    }
    return true;
}

// A Firebird installation of links to the real tools, whose nbackup stops
// right after it took the lock, as if the job were caught at that moment:
// it leaves a flag and goes on when the test removes it. The lock itself
// is nbackup's, taken through the server.
class PausingFirebird
{
public:
    PausingFirebird()
    {
        QDir().mkpath(m_dir.filePath(u"bin"_s));
        for (const QString &tool : {u"gfix"_s, u"gbak"_s})
            QFile::link(u"/usr/bin/"_s + tool, m_dir.filePath(u"bin/"_s + tool));
        QFile script(m_dir.filePath(u"bin/nbackup"_s));
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\n/usr/bin/nbackup \"$@\"\nstatus=$?\n"
                     "if [ \"$1\" = -L ] && [ $status -eq 0 ]; then\n"
                     "  : > \"$0.locked\"\n"
                     "  i=0; while [ -e \"$0.locked\" ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n"
                     "fi\nexit $status\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString path() const { return m_dir.path(); }
    bool waitUntilLocked() const
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!QFileInfo::exists(flag())) {
            if (elapsed.elapsed() > 60'000)
                return false;
            QThread::msleep(20);
        }
        return true;
    }
    void goOn() const { QFile::remove(flag()); }

private:
    QString flag() const { return m_dir.filePath(u"bin/nbackup.locked"_s); }

    QTemporaryDir m_dir;
};

class LiveDatabase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.setDatabaseAccount(u"SYSDBA"_s, QString::fromLatin1(FirebirdServer::Password));
        host.service.start();
        configure(false);
        till.emplace(server, host.databaseFile(), Rows);
    }

    // zlkw.ini: the service, the server that holds the database, and the
    // Firebird installation when it is not the one found by itself.
    void configure(bool checkDataBase, const QString &instance = {}) const
    {
        QString firebird = u"[Firebird]\nServer="_s + server.name() + u'\n';
        if (!instance.isEmpty())
            firebird += u"Instance="_s + instance + u'\n';
        host.configure(host.service.address(), checkDataBase, firebird);
    }

    QString lockedCopyLine() const
    {
        return u"- 数据库快照：在 Firebird 服务 "_s + server.name() + u" 的备份锁下拷贝"_s;
    }

    bool isLocked() const { return server.headerAttributes(host.databaseFile()).contains(u"backup lock"_s); }

    // Another tool's nbackup: -L and -N on the database through the server,
    // -F on a file.
    bool nbackup(const QString &action, const QString &file = {}) const
    {
        QProcess tool;
        tool.setProcessEnvironment(FirebirdServer::accountEnvironment());
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(u"nbackup"_s, {action, file.isEmpty() ? server.connection(host.databaseFile()) : file});
        return tool.waitForFinished(60'000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }

    // A job killed the moment the server granted it the lock; the lock and
    // the job's record stay.
    void killWhileLocked()
    {
        const PausingFirebird firebird;
        configure(false, firebird.path());
        const auto killed = host.startUpload();
        ASSERT_TRUE(firebird.waitUntilLocked());
        ShopHost::signalGroup(*killed, SIGKILL);
        killed->waitForFinished();
        firebird.goOn();
        configure(false);
    }

    // A stored archive: the database in it (a copy, or what gbak -c makes
    // of a backup) without a validation error, and `zlkw-tool restore`
    // turns it into a database whose sales can be counted. Warnings of
    // pointer-page bits that lag behind their data page are no damage:
    // they come with any moment of a working database (FirebirdTools).
    void expectRestores(const QString &archive) const
    {
        SCOPED_TRACE(archive.toStdString());
        const QTemporaryDir folder;
        EXPECT_EQ(validationErrors(archive, folder.filePath(u"checked.fdb"_s)), QString());
        const QString restored = host.restoredDatabase(archive, folder.filePath(u"restored"_s));
        EXPECT_EQ(validationErrors(restored), QString());
        EXPECT_GE(FirebirdDatabase::countRows(restored), Rows);
    }

    // gfix -v -full of the archive's database: its lines that count errors.
    QString validationErrors(const QString &archive, const QString &file) const
    {
        QFile entry(file);
        if (!entry.open(QIODevice::WriteOnly) || entry.write(host.extracted(archive)) < 0)
            return u"cannot write "_s + file;
        entry.close();
        if (archive.endsWith(u".gbk.7z"_s)) {
            QProcess gbak;
            gbak.start(u"gbak"_s, {u"-c"_s, file, file + u".fdb"_s});
            gbak.waitForFinished(120'000);
            return validationErrors(file + u".fdb"_s);
        }
        return validationErrors(file);
    }
    static QString validationErrors(const QString &database)
    {
        static const QRegularExpression errors(u"Number of [^\\n]* errors\\s*:\\s*[1-9]|exit code"_s);
        const QString report = FirebirdDatabase::validation(database);
        return report.contains(errors) ? report : QString();
    }

    void expectTheTillUndisturbed() const
    {
        EXPECT_TRUE(till->isRunning());
        EXPECT_EQ(till->failures(), QString());
        EXPECT_TRUE(till->waitForCommits(5));
    }

    ShopHost host{Rows};
    FirebirdServer server;
    std::optional<DatabaseWriter> till;
};

struct Uploads
{
    const char *name;
    bool checkDataBase;
    QString remark;
    QString storedAs;
};

void PrintTo(const Uploads &c, std::ostream *out)
{
    *out << c.name;
}

class LiveDatabaseUploads : public LiveDatabase, public ::testing::WithParamInterface<Uploads>
{
};

// The day's three uploads while the till sells.
TEST_P(LiveDatabaseUploads, StoresArchivesThatRestoreClean)
{
    const Uploads &c = GetParam();
    configure(c.checkDataBase);
    for (int upload = 0; upload < 3; ++upload) {
        SCOPED_TRACE(upload);
        const qint64 before = till->committed();
        const ToolRun job = host.upload();
        ASSERT_EQ(job.exitCode, 0) << job.err.toStdString() << job.out.toStdString();
        EXPECT_FALSE(job.err.contains(Alarm)) << job.err.toStdString();
        EXPECT_TRUE(job.out.contains(lockedCopyLine())) << job.out.toStdString();
        EXPECT_TRUE(job.out.contains(u"* 数据成功上传！"_s));
        EXPECT_FALSE(job.out.contains(Alarm)) << job.out.toStdString();
        EXPECT_GT(till->committed(), before) << "the till stood still during the job";
        EXPECT_FALSE(isLocked());
        EXPECT_EQ(host.workFiles(), QStringList());
    }
    const QStringList stored = host.storedFiles();
    ASSERT_EQ(stored.size(), 3);
    for (const QString &archive : stored) {
        EXPECT_TRUE(archive.endsWith(c.storedAs)) << archive.toStdString();
        expectRestores(archive);
    }
    for (const UploadLogEntry &entry : host.log())
        EXPECT_EQ(entry.remark, c.remark);
    EXPECT_FALSE(QFileInfo::exists(host.databaseFile() + u".delta"_s));
    expectTheTillUndisturbed();
}

INSTANTIATE_TEST_SUITE_P(Checking, LiveDatabaseUploads,
                         ::testing::Values(Uploads{"copy_only", false, {}, u" SHOP.FDB.7z"_s},
                                           Uploads{"gfix_and_gbak", true, u"数据已备份"_s, u" SHOP.gbk.7z"_s}),
                         [](const auto &test) { return std::string(test.param.name); });

// Killed while it holds the lock: the lock stays on the database (its delta
// file grows), the job's record names it, and the next job releases it.
TEST_F(LiveDatabase, TheNextJobReleasesTheLockOfAKilledJob)
{
    killWhileLocked();
    EXPECT_TRUE(isLocked());

    const ToolRun next = host.upload();
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString() << next.out.toStdString();
    EXPECT_TRUE(
        next.out.contains(u"- 已解除上次上传未能解除的数据库备份锁："_s + server.connection(host.databaseFile())))
        << next.out.toStdString();
    EXPECT_TRUE(next.out.contains(lockedCopyLine()));
    EXPECT_FALSE(isLocked());
    EXPECT_EQ(host.workFiles(), QStringList());
    ASSERT_EQ(host.storedFiles().size(), 1);
    expectRestores(host.storedFiles().front());
    expectTheTillUndisturbed();
}

// The server goes down while the job holds the lock: the copy taken under
// it is sound and is uploaded, the owner is told at once that the lock
// stays and why; it stays in the database's header until the next job
// finds the server again and releases it.
TEST_F(LiveDatabase, ALockTheServerCouldNotReleaseIsReleasedLater)
{
    const PausingFirebird firebird;
    configure(false, firebird.path());
    const auto job = host.startUpload();
    ASSERT_TRUE(firebird.waitUntilLocked());
    server.stop();
    firebird.goOn();
    ASSERT_TRUE(job->waitForFinished(60'000));
    const QString out = QString::fromUtf8(job->readAllStandardOutput());
    const QString err = QString::fromUtf8(job->readAllStandardError());
    EXPECT_EQ(job->exitCode(), 0) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(err.contains(u"数据库的备份锁未能解除（无法连接 Firebird 服务）！\n解除之前收银的每笔修改都写入 "_s
                             + host.databaseFile() + u".delta"_s))
        << err.toStdString();
    ASSERT_EQ(host.storedFiles().size(), 1);
    expectRestores(host.storedFiles().front());
    EXPECT_EQ(host.workFiles(), QStringList{u"BackupLock.txt"_s});

    server.start();
    EXPECT_TRUE(isLocked());
    configure(false);
    const ToolRun next = host.upload();
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString() << next.out.toStdString();
    EXPECT_TRUE(next.out.contains(u"已解除上次上传未能解除的数据库备份锁"_s)) << next.out.toStdString();
    EXPECT_FALSE(isLocked());
    EXPECT_EQ(host.workFiles(), QStringList());
}

// The server refuses the account: no lock, and the plain copy of a file
// at rest instead (a file that keeps changing is never taken: see
// TestLiveSnapshot, where it is written without pause).
TEST_F(LiveDatabase, AWrongAccountFallsBackToACopyOfAFileAtRest)
{
    host.setDatabaseAccount(u"SYSDBA"_s, u"wrong"_s);
    till->stop();
    ASSERT_TRUE(waitUntilAtRest(host.databaseFile()));
    const ToolRun job = host.upload();
    ASSERT_EQ(job.exitCode, 0) << job.err.toStdString() << job.out.toStdString();
    EXPECT_TRUE(
        job.out.contains(u"- 数据库快照：未能加备份锁（数据帐户密码有误），数据库在拷贝期间没有变化，直接拷贝"_s))
        << job.out.toStdString();
    EXPECT_FALSE(isLocked());
    EXPECT_EQ(host.workFiles(), QStringList());
    ASSERT_EQ(host.storedFiles().size(), 1);
    expectRestores(host.storedFiles().front());
}

// The work folder fills up during the copy: the lock is released all the
// same, and nothing is left behind.
TEST_F(LiveDatabase, AFullDiskDuringTheCopyReleasesTheLock)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root; CI runs the tests as root";
    QDir().mkpath(host.backupDirectory());
    const TmpfsMount full(host.backupDirectory(), QFileInfo(host.databaseFile()).size() / 2 / 4096 * 4096);
    if (!full.isMounted())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << full.error().toStdString();
    const ToolRun job = host.upload();
    EXPECT_EQ(job.exitCode, 1);
    EXPECT_TRUE(job.err.contains(u"No space left on device"_s)) << job.err.toStdString();
    EXPECT_FALSE(isLocked());
    EXPECT_EQ(host.workFiles(), QStringList());
    EXPECT_EQ(host.storedFiles(), QStringList());
    expectTheTillUndisturbed();
}

// Another tool holds the lock (a backup of the shop's own, say): the copy
// made under it is just as good, and the lock is theirs to release.
TEST_F(LiveDatabase, ALockSomebodyElseHoldsIsLeftHeld)
{
    ASSERT_TRUE(nbackup(u"-L"_s));
    configure(true);
    const ToolRun job = host.upload();
    ASSERT_EQ(job.exitCode, 0) << job.err.toStdString() << job.out.toStdString();
    EXPECT_TRUE(job.out.contains(u"- 数据库快照：数据库已有其他程序加的备份锁，在该锁下拷贝，锁保持不动"_s))
        << job.out.toStdString();
    EXPECT_FALSE(job.out.contains(Alarm));
    EXPECT_TRUE(isLocked());
    ASSERT_EQ(host.storedFiles().size(), 1);
    expectRestores(host.storedFiles().front());
    expectTheTillUndisturbed();
    EXPECT_TRUE(nbackup(u"-N"_s));
    EXPECT_FALSE(isLocked());
}

// The database on a disk of its own with little room: under the lock the
// tills' changes would fill it, fail their writes and leave a lock nobody
// can release. (A till committing without pause wrote 40 MB into the delta
// in 20 s.)
class DatabaseDisk : public LiveDatabase
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a tmpfs needs root; CI runs the tests as root";
        const QString data = QFileInfo(host.databaseFile()).path();
        const QString aside = host.dir.filePath(u"SHOP.FDB.aside"_s);
        ASSERT_TRUE(QFile::rename(host.databaseFile(), aside));
        const qint64 database = QFileInfo(aside).size();
        disk.emplace(data, (database + room()) / 4096 * 4096);
        if (!disk->isMounted())
            GTEST_SKIP() << "cannot mount a tmpfs here: " << disk->error().toStdString();
        ASSERT_TRUE(QFile::copy(aside, host.databaseFile()));
        LiveDatabase::SetUp();
    }
    void TearDown() override
    {
        if (till)
            till->stop();
    }
    // Beyond the database itself.
    virtual qint64 room() const = 0;

    // Fills the disk but for `left` bytes.
    void fillAllBut(qint64 left) const
    {
        QFile filler(host.dir.filePath(u"Data/filler"_s));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const qint64 free = QStorageInfo(QFileInfo(filler).path()).bytesAvailable();
        ASSERT_GT(free, left);
        ASSERT_TRUE(filler.resize(free - left));
        // A tmpfs gives a file its pages when they are written.
        const QByteArray page(4096, 'f');
        for (qint64 at = 0; at < free - left; at += page.size())
            filler.write(page);
        filler.close();
    }

    std::optional<TmpfsMount> disk;
};

class NearlyFullDatabaseDisk : public DatabaseDisk
{
protected:
    // Less than the lock needs, enough for what the tills add meanwhile.
    qint64 room() const override { return qint64{12} * 1024 * 1024; }
};

// No lock is taken, the job says why, and the tills never notice; what is
// uploaded, if the file stood still for a copy, restores clean.
TEST_F(NearlyFullDatabaseDisk, TakesNoLockAndTheTillsGoOn)
{
    const ToolRun job = host.upload();
    const QString said = job.out + job.err;
    // Said in the note of a copy of a file at rest, or in the refusal of
    // one that kept changing.
    EXPECT_TRUE(
        said.contains(QRegularExpression(u"未能(加|通过 Firebird 服务加)备份锁(（|：)数据库所在磁盘只剩 \\d+ MB，"
                                         u"在备份锁下拷贝至少需要 \\d+ MB，以免收银的修改写满磁盘"_s)))
        << said.toStdString();
    EXPECT_FALSE(isLocked());
    EXPECT_FALSE(QFileInfo::exists(host.databaseFile() + u".delta"_s));
    EXPECT_EQ(host.workFiles(), QStringList());
    for (const QString &archive : host.storedFiles())
        expectRestores(archive);
    expectTheTillUndisturbed();
}

class DatabaseDiskFillingUnderTheLock : public DatabaseDisk
{
protected:
    qint64 room() const override
    {
        return LockRoom::neededToLock(QFileInfo(host.dir.filePath(u"SHOP.FDB.aside"_s)).size()) + 16 * 1024 * 1024;
    }
};

// The room runs short while the lock holds (here the disk is filled by
// somebody else the moment the lock is granted): the copy stops, the lock
// goes before the tills' changes can fill the disk, and the job says why.
TEST_F(DatabaseDiskFillingUnderTheLock, StopsTheCopyAndReleasesTheLock)
{
    const PausingFirebird firebird;
    configure(false, firebird.path());
    const auto job = host.startUpload();
    ASSERT_TRUE(firebird.waitUntilLocked());
    fillAllBut(LockRoom::Reserve / 2);
    firebird.goOn();
    ASSERT_TRUE(job->waitForFinished(120'000));
    const QString said = QString::fromUtf8(job->readAllStandardOutput() + job->readAllStandardError());
    EXPECT_TRUE(said.contains(u"拷贝期间数据库所在磁盘只剩 "_s)) << said.toStdString();
    EXPECT_TRUE(said.contains(u"为了不让收银的修改写满磁盘，已停止拷贝并解除备份锁"_s)) << said.toStdString();
    EXPECT_FALSE(isLocked());
    EXPECT_EQ(host.workFiles(), QStringList());
    for (const QString &archive : host.storedFiles())
        expectRestores(archive);
    expectTheTillUndisturbed();
}

// The work folder is full: the record of the lock cannot be written, so no
// lock is asked for (a lock nobody knows of would stay for good).
TEST_F(LiveDatabase, AFullWorkFolderTakesNoLock)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root; CI runs the tests as root";
    QDir().mkpath(host.backupDirectory());
    const TmpfsMount full(host.backupDirectory(), 4096);
    if (!full.isMounted())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << full.error().toStdString();
    QFile filler(host.backupDirectory() + u"/filler"_s);
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    while (filler.write(QByteArray(512, 'f')) > 0) { }
    filler.close();
    const ToolRun job = host.upload();
    EXPECT_EQ(job.exitCode, 1);
    EXPECT_TRUE(job.err.contains(u"无法写入 "_s + host.backupDirectory() + u"/BackupLock.txt"_s))
        << job.err.toStdString();
    EXPECT_FALSE(isLocked());
    EXPECT_EQ(host.workFiles(), QStringList{u"filler"_s});
    EXPECT_EQ(host.storedFiles(), QStringList());
    expectTheTillUndisturbed();
}

// A job killed while it held the lock, and the next job cannot sign in:
// the lock is released all the same, before the job asks the service
// for anything.
struct NoSignIn
{
    const char *name;
    bool serviceDown;
};

void PrintTo(const NoSignIn &c, std::ostream *out)
{
    *out << c.name;
}

class KilledThenNoSignIn : public LiveDatabase, public ::testing::WithParamInterface<NoSignIn>
{
};

TEST_P(KilledThenNoSignIn, TheNextJobReleasesTheLockBeforeItSignsIn)
{
    killWhileLocked();
    ASSERT_TRUE(isLocked());

    if (GetParam().serviceDown) {
        host.service.stop();
    } else {
        QString settings = QString::fromUtf8(host.dir.read(u"zlkw.ini"_s));
        host.dir.writeUtf8(u"zlkw.ini"_s, settings.replace(u"LoginName=demo"_s, u"LoginName=nobody"_s));
    }
    const ToolRun next = host.upload();
    EXPECT_EQ(next.exitCode, 1);
    EXPECT_TRUE(
        next.out.contains(u"- 已解除上次上传未能解除的数据库备份锁："_s + server.connection(host.databaseFile())))
        << next.out.toStdString() << next.err.toStdString();
    EXPECT_FALSE(isLocked());
    EXPECT_EQ(host.workFiles(), QStringList());
    expectTheTillUndisturbed();
}

INSTANTIATE_TEST_SUITE_P(Starts, KilledThenNoSignIn,
                         ::testing::Values(NoSignIn{"service_down", true}, NoSignIn{"sign_in_refused", false}),
                         [](const auto &test) { return std::string(test.param.name); });

// Our killed job's record stays while an administrator releases that lock
// and another tool takes its own: the next job copies under that tool's
// lock and leaves it, and the tool's own copy, taken after, is clean.
TEST_F(LiveDatabase, AStaleRecordNeverReleasesAnotherToolsLock)
{
    killWhileLocked();
    // Killed during the copy, the job would have noted the lock's
    // identifier as it does the moment the server grants it.
    const BackupLockRecord record(host.backupDirectory() + u"/BackupLock.txt"_s);
    BackupLockRecord::Lock left = record.read().value();
    left.id = DatabaseHeader::backupIdOf(host.databaseFile());
    record.write(left);
    ASSERT_TRUE(nbackup(u"-N"_s));
    ASSERT_TRUE(nbackup(u"-L"_s));

    configure(false);
    const ToolRun next = host.upload();
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString() << next.out.toStdString();
    EXPECT_TRUE(next.out.contains(u"数据库现在的备份锁不是上次上传加的那一个（那个锁已被解除），不解除它"_s))
        << next.out.toStdString();
    EXPECT_TRUE(next.out.contains(u"- 数据库快照：数据库已有其他程序加的备份锁，在该锁下拷贝，锁保持不动"_s));
    ASSERT_TRUE(isLocked());

    const QTemporaryDir other;
    const QString copy = other.filePath(u"copy.fdb"_s);
    ASSERT_TRUE(QFile::copy(host.databaseFile(), copy));
    ASSERT_TRUE(nbackup(u"-N"_s));
    ASSERT_TRUE(nbackup(u"-F"_s, copy));
    EXPECT_EQ(validationErrors(copy), QString());
    EXPECT_EQ(host.workFiles(), QStringList());
    expectTheTillUndisturbed();
}

} // namespace
