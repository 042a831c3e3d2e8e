// A restore stopped part way, as an operator or a shutdown stops it: by
// each signal that asks a program to end, at each stage, and by SIGKILL
// followed by another restore into the same folder. Real zlkw-tool
// processes, the real 7-Zip library, and the real gbak and gfix, each
// held at its start: however fast the machine, the restore is still at
// the stage when the signal comes, and a tool that is gone afterwards was
// ended, since it could not have finished.
#include "platform/FileLock.h"

#include "backup/sevenzip/CompressFile.h"

#include "faults/ShopHost.h"
#include "support/FirebirdDatabase.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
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
// gfix the restore started, or the shell that holds one at its start
// (`sh <script> <arguments>…`, which becomes the tool when it goes on).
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
// read it. It is kept in this build's tree, which no other checkout or
// build shares.
QString sharedArchive(const ShopHost &host)
{
    const QString folder = QStringLiteral(ZLKW_RESTORE_STOPS_ARCHIVES) + u"/%1-rows"_s.arg(Rows);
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

// A Firebird installation, as zlkw-tool finds it (bin/gbak, bin/gfix),
// whose tools say they have started (bin/<tool>.started) and then wait
// until the test lets them go on (bin/<tool>.go-on) before they become
// the real tool with the same arguments. The wait has a bound, so that a
// test that fails half way leaves nothing waiting for long.
class HeldFirebird
{
public:
    explicit HeldFirebird(const QString &directory)
        : m_dir(directory)
    {
        QDir().mkpath(bin());
        for (const QString &tool : Tools) {
            QFile script(bin() + tool);
            if (!script.open(QIODevice::WriteOnly))
                throw std::runtime_error("cannot write the held " + tool.toStdString());
            script.write("#!/bin/sh\n: > \"$0.started\"\n"
                         "i=0; while [ ! -e \"$0.go-on\" ] && [ $i -lt 2400 ]; do sleep 0.05; i=$((i+1)); done\n"
                         "exec /usr/bin/"
                         + QFile::encodeName(tool) + " \"$@\"\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    QString path() const { return m_dir.path(); }

    // Until `tool` has started and is held; false when `restore` ends
    // first or a minute passes.
    bool waitUntilStarted(const QString &tool, QProcess &restore) const
    {
        const QDeadlineTimer deadline(60'000);
        while (!QFileInfo::exists(bin() + tool + u".started"_s)) {
            if (deadline.hasExpired() || restore.waitForFinished(20))
                return false;
        }
        return true;
    }
    void letGoOn(const QString &tool) const
    {
        QFile go(bin() + tool + u".go-on"_s);
        go.open(QIODevice::WriteOnly);
    }
    void letAllGoOn() const
    {
        for (const QString &tool : Tools)
            letGoOn(tool);
    }

private:
    static inline const QStringList Tools{u"gbak"_s, u"gfix"_s};

    QString bin() const { return m_dir.filePath(u"bin/"_s); }

    QTemporaryDir m_dir;
};

class RestoreStops : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        host = std::make_unique<ShopHost>(1);
        archive = sharedArchive(*host);
    }
    static void TearDownTestSuite() { host.reset(); }

    // Each case its own installation: nothing a case let go on is let go
    // on in the next.
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo(firebird.path()).isDir());
        host->dir.writeUtf8(u"zlkw.ini"_s, u"[Firebird]\nInstance="_s + firebird.path() + u'\n');
    }
    // A tool still held when a case fails waits no longer.
    void TearDown() override { firebird.letAllGoOn(); }

    // zlkw-tool restore in a process group of its own, as a terminal
    // starts it.
    static std::unique_ptr<QProcess> startRestore(const QString &folder)
    {
        auto tool = std::make_unique<QProcess>();
        tool->setChildProcessModifier([] { ::setpgid(0, 0); });
        // What the restore says goes to its error stream.
        tool->setReadChannel(QProcess::StandardError);
        tool->start(host->dir.filePath(u"zlkw-tool"_s), {u"restore"_s, archive, u"--to"_s, folder});
        if (!tool->waitForStarted())
            throw std::runtime_error("zlkw-tool did not start");
        return tool;
    }

    // Reads what the restore says until `line` appears; everything read.
    // Bytes are gathered before decoding: a read may end inside a
    // character.
    static QString waitForLine(QProcess &tool, const QString &line)
    {
        const QByteArray wanted = line.toUtf8();
        QByteArray said;
        const QDeadlineTimer deadline(120'000);
        while (!said.contains(wanted)) {
            const bool more = tool.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
            said += tool.readAllStandardError();
            if (!more)
                break;
        }
        return QString::fromUtf8(said);
    }

    static inline std::unique_ptr<ShopHost> host;
    static inline QString archive;
    HeldFirebird firebird{host->dir.filePath(u"Firebird-XXXXXX"_s)};
};

// The signal comes once the restore has said it is extracting (every
// tool held, so it cannot get further), or once the stage's tool has
// started (and is held); the tools before it run through.
struct Stage
{
    const char *name;
    QString tool; // none: extracting
    QStringList before;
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
    for (const QString &tool : stage.before)
        firebird.letGoOn(tool);
    const auto tool = startRestore(folder);
    QString said;
    if (stage.tool.isEmpty()) {
        said = waitForLine(*tool, u"正在解压"_s);
        ASSERT_TRUE(said.contains(u"正在解压"_s)) << said.toStdString();
    } else {
        ASSERT_TRUE(firebird.waitUntilStarted(stage.tool, *tool)) << tool->readAllStandardError().toStdString();
        ASSERT_TRUE(aToolStillUses(folder)) << "the held tool is not seen";
    }
    const auto pid = static_cast<pid_t>(tool->processId());
    ::kill(signal.toTheGroup ? -pid : pid, signal.number);
    ASSERT_TRUE(tool->waitForFinished(60'000));
    said += QString::fromUtf8(tool->readAllStandardError());

    // Still held, a tool cannot have ended by itself: one that is gone was
    // ended by the restore.
    EXPECT_TRUE(toolsEndWithin(folder, 10'000)) << "a tool went on after the restore ended";
    EXPECT_FALSE(QFileInfo::exists(parent)) << filesIn(folder).join(u' ').toStdString();
    EXPECT_EQ(tool->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool->exitCode(), 1);
    EXPECT_TRUE(said.contains(u"恢复已中断"_s)) << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    EachStageEachSignal, StoppedRestore,
    ::testing::Combine(::testing::Values(Stage{"extracting", {}, {}}, Stage{"gbak", u"gbak"_s, {}},
                                         Stage{"gfix", u"gfix"_s, {u"gbak"_s}}),
                       ::testing::Values(Signal{"interrupt", SIGINT, false}, Signal{"terminate", SIGTERM, false},
                                         Signal{"hangup", SIGHUP, false}, Signal{"quit", SIGQUIT, false},
                                         Signal{"ctrl_c", SIGINT, true})),
    stopName);

// SIGKILL cannot be caught: gbak ends with its parent all the same (held,
// it could not have ended by itself), and what was left is removed by the
// next restore into that folder, which then succeeds.
TEST_F(RestoreStops, TheNextRestoreRemovesWhatAKilledOneLeft)
{
    const QString folder = host->dir.filePath(u"Restored-killed"_s);
    const auto killed = startRestore(folder);
    ASSERT_TRUE(firebird.waitUntilStarted(u"gbak"_s, *killed)) << killed->readAllStandardError().toStdString();
    ASSERT_TRUE(aToolStillUses(folder)) << "the held gbak is not seen";
    ::kill(static_cast<pid_t>(killed->processId()), SIGKILL);
    ASSERT_TRUE(killed->waitForFinished(60'000));
    EXPECT_TRUE(toolsEndWithin(folder, 10'000)) << "gbak went on after zlkw-tool was killed";
    firebird.letAllGoOn();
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
