// A restore stopped part way, as an operator or a shutdown stops it: by
// each signal that asks a program to end, at each stage, and by SIGKILL
// followed by another restore into the same folder. Real zlkw-tool
// processes, a real gbak backup of a database large enough for gbak and
// gfix to take seconds, the real 7-Zip library.
#include "platform/FileLock.h"

#include "backup/sevenzip/CompressFile.h"

#include "faults/ShopHost.h"
#include "support/FirebirdDatabase.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

constexpr int Rows = 150000;

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Whether any process still names `path` on its command line: a gbak or
// gfix the restore started.
bool aToolStillUses(const QString &path)
{
    const QByteArray needle = QFile::encodeName(path);
    for (const QString &pid : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        QFile commandLine(u"/proc/"_s + pid + u"/cmdline"_s);
        if (commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().contains(needle))
            return true;
    }
    return false;
}

bool toolsEndWithin(const QString &path, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (aToolStillUses(path)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

// A large backup archive, made once and shared by every case (each runs
// in a process of its own): making it takes longer than the cases. The
// first case makes it under a lock; the others wait for it and then only
// read it.
QString sharedArchive(const ShopHost &host)
{
    const QString folder = QDir::temp().filePath(u"zlkw-restore-stops-%1-%2"_s.arg(::getuid()).arg(Rows));
    QDir().mkpath(folder);
    const QString archive = QDir(folder).filePath(u"SHOP.gbk.7z"_s);
    FileLock lock(QDir(folder).filePath(u"making.lock"_s));
    while (lock.tryLock() == FileLock::Outcome::HeldElsewhere)
        QThread::msleep(200);
    if (QFileInfo::exists(archive))
        return archive;
    const QString database = QDir(folder).filePath(u"SHOP.FDB"_s);
    const QString backup = QDir(folder).filePath(u"SHOP.gbk"_s);
    FirebirdDatabase::create(database, Rows);
    QProcess gbak;
    gbak.start(u"gbak"_s, {u"-b"_s, u"-user"_s, u"SYSDBA"_s, database, backup});
    if (!gbak.waitForFinished(300'000) || gbak.exitCode() != 0)
        throw std::runtime_error("gbak -b failed: " + gbak.readAllStandardError().toStdString());
    QString made;
    QDir().mkpath(QDir(folder).filePath(u"making"_s));
    CompressFile(host.dir.filePath(u"7z.so"_s), backup, u"SHOP.gbk"_s, QDir(folder).filePath(u"making/"_s), made);
    QFile::remove(database);
    QFile::remove(backup);
    if (!QFile::rename(made, archive))
        throw std::runtime_error("cannot keep the shared archive");
    return archive;
}

class RestoreStops : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        host = std::make_unique<ShopHost>(1);
        archive = sharedArchive(*host);
    }
    static void TearDownTestSuite() { host.reset(); }

    // zlkw-tool restore in a process group of its own, as a terminal
    // starts it.
    static std::unique_ptr<QProcess> startRestore(const QString &folder)
    {
        auto tool = std::make_unique<QProcess>();
        tool->setChildProcessModifier([] { ::setpgid(0, 0); });
        tool->start(host->dir.filePath(u"zlkw-tool"_s), {u"restore"_s, archive, u"--to"_s, folder});
        if (!tool->waitForStarted())
            throw std::runtime_error("zlkw-tool did not start");
        return tool;
    }

    // Reads what the restore says until `line` appears; everything read.
    static QString waitForLine(QProcess &tool, const QString &line)
    {
        QString said;
        const QDeadlineTimer deadline(120'000);
        while (!said.contains(line) && !deadline.hasExpired() && tool.state() == QProcess::Running) {
            tool.waitForReadyRead(100);
            said += QString::fromUtf8(tool.readAllStandardError());
        }
        return said;
    }

    static inline std::unique_ptr<ShopHost> host;
    static inline QString archive;
};

struct Stage
{
    const char *name;
    QString line; // the line after which the signal comes
};

struct Signal
{
    const char *name;
    int number;
    bool toTheGroup; // Ctrl-C at a terminal signals every process of the job
};

void PrintTo(const Stage &stage, std::ostream *out)
{
    *out << stage.name;
}

void PrintTo(const Signal &signal, std::ostream *out)
{
    *out << signal.name;
}

using Stop = std::tuple<Stage, Signal>;

std::string stopName(const ::testing::TestParamInfo<Stop> &info)
{
    return std::string(std::get<Signal>(info.param).name) + "_during_" + std::get<Stage>(info.param).name;
}

class StoppedRestore : public RestoreStops, public ::testing::WithParamInterface<Stop>
{
};

// The restore ends its tools, removes everything it wrote, the folder it
// made included, and says it was stopped.
TEST_P(StoppedRestore, EndsItsToolsAndLeavesNothing)
{
    const auto &[stage, signal] = GetParam();
    const QString parent = host->dir.filePath(
        u"Restored-%1-%2"_s.arg(QString::fromLatin1(stage.name), QString::fromLatin1(signal.name)));
    const QString folder = parent + u"/SHOP"_s;
    const auto tool = startRestore(folder);
    QString said = waitForLine(*tool, stage.line);
    ASSERT_TRUE(said.contains(stage.line)) << said.toStdString();
    const auto pid = static_cast<pid_t>(tool->processId());
    ::kill(signal.toTheGroup ? -pid : pid, signal.number);
    ASSERT_TRUE(tool->waitForFinished(60'000));
    said += QString::fromUtf8(tool->readAllStandardError());

    EXPECT_TRUE(toolsEndWithin(folder, 10'000)) << "a tool went on after the restore ended";
    EXPECT_FALSE(QFileInfo::exists(parent)) << filesIn(folder).join(u' ').toStdString();
    EXPECT_EQ(tool->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool->exitCode(), 1);
    EXPECT_TRUE(said.contains(u"恢复已中断"_s)) << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    EachStageEachSignal, StoppedRestore,
    ::testing::Combine(::testing::Values(Stage{"extracting", u"正在解压"_s}, Stage{"gbak", u"正在用 gbak 恢复数据库"_s},
                                         Stage{"gfix", u"正在用 gfix 检验数据库"_s}),
                       ::testing::Values(Signal{"interrupt", SIGINT, false}, Signal{"terminate", SIGTERM, false},
                                         Signal{"hangup", SIGHUP, false}, Signal{"quit", SIGQUIT, false},
                                         Signal{"ctrl_c", SIGINT, true})),
    stopName);

// SIGKILL cannot be caught: gbak ends with its parent all the same, and
// what was left is removed by the next restore into that folder, which
// then succeeds.
TEST_F(RestoreStops, TheNextRestoreRemovesWhatAKilledOneLeft)
{
    const QString folder = host->dir.filePath(u"Restored-killed"_s);
    const auto killed = startRestore(folder);
    const QString said = waitForLine(*killed, u"正在用 gbak 恢复数据库"_s);
    ASSERT_TRUE(said.contains(u"正在用 gbak"_s)) << said.toStdString();
    QThread::msleep(500);
    ::kill(static_cast<pid_t>(killed->processId()), SIGKILL);
    ASSERT_TRUE(killed->waitForFinished(60'000));
    EXPECT_TRUE(toolsEndWithin(folder, 10'000)) << "gbak went on after zlkw-tool was killed";
    const QStringList left = filesIn(folder);
    ASSERT_FALSE(left.isEmpty());
    for (const QString &name : left)
        EXPECT_TRUE(name.startsWith(u".restore-"_s)) << name.toStdString();

    const auto next = startRestore(folder);
    ASSERT_TRUE(next->waitForFinished(300'000));
    const QString nextSaid = QString::fromUtf8(next->readAllStandardError());
    EXPECT_EQ(next->exitCode(), 0) << nextSaid.toStdString();
    EXPECT_TRUE(nextSaid.contains(u"已删除中断的恢复留下的"_s)) << nextSaid.toStdString();
    EXPECT_EQ(filesIn(folder), QStringList{u"SHOP.FDB"_s});
    EXPECT_EQ(FirebirdDatabase::countRows(QDir(folder).filePath(u"SHOP.FDB"_s)), Rows);
}

} // namespace
