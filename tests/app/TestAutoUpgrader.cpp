#include "platform/QtProgramControl.h"
#include "platform/SingleInstanceLock.h"

#include "app/update/AutoUpgrader.h"
#include "app/update/UpdateInformation.h"
#include "app/update/UpdateProbation.h"

#include "support/DirectoryWatch.h"
#include "support/FakeProgramControl.h"
#include "support/RecordingMessageBox.h"
#include "support/RunnableHost.h"
#include "support/StandinService.h"
#include "support/TestWebServer.h"
#include "support/TmpfsMount.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QByteArray OldProgram = "#!/bin/sh\necho old\n";
// Up as soon as it runs: it reports where the old one asked it to, and
// runs on while its folder is there.
const QByteArray NewProgram = "#!/bin/sh\nexec >/dev/null 2>&1\n[ \"$1\" = --report-start ] && echo up >> \"$2\"\n"
                              "while [ -d \"$(dirname \"$0\")\" ]; do sleep 0.1; done\n";
const QByteArray CrashingProgram = "#!/bin/sh\nkill -SEGV $$\n";
const QByteArray OldBackup = "#!/bin/sh\necho older\n";
// The hand-over's watch in the cases whose new program is held running;
// those whose new program fails end by what it does, never by the clock.
constexpr std::chrono::milliseconds ShortWatch = 300ms;
constexpr std::chrono::milliseconds LongWatch = 60s;
const QString CurrentVersion = u"3.0.0.18"_s;

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QByteArray informationFor(const QByteArray &version, const QByteArray &file, const QByteArray &program)
{
    return "[Update]\nVersion=" + version + "\nFile=" + file + "\nSize=" + QByteArray::number(program.size())
        + "\nSha256=" + sha256(program).toHex() + "\nNotes=修复了上传\n";
}

QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// What a program file says when run, and its exit code: the shop's next
// start (autostart) finds this.
std::pair<int, QByteArray> runProgram(const QString &fileName)
{
    QProcess process;
    process.start(fileName, {});
    if (!process.waitForFinished(30000))
        return {-1, process.readAllStandardOutput()};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 128 + process.exitCode(),
            process.readAllStandardOutput()};
}

QStringList entries(const QString &directory)
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A program directory with a running program "zlkw" (an executable
// script) and a backup from an earlier upgrade.
class AutoUpgraderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        write(programFile(), OldProgram);
        QFile::setPermissions(programFile(), QFile::permissions(programFile()) | QFile::ExeOwner | QFile::ExeGroup);
        write(AutoUpgrader::BackupFileOf(programFile()), OldBackup);
        ASSERT_TRUE(guard.tryAcquire());
    }

    static void write(const QString &fileName, const QByteArray &bytes)
    {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The scene of SetUp again, as new files: after an update put the old
    // program back, the program and its backup are one file of two names.
    void reinstall()
    {
        QDir(programFile()).removeRecursively();
        QFile::remove(programFile());
        QFile::remove(AutoUpgrader::BackupFileOf(programFile()));
        write(programFile(), OldProgram);
        QFile::setPermissions(programFile(), QFile::permissions(programFile()) | QFile::ExeOwner | QFile::ExeGroup);
        write(AutoUpgrader::BackupFileOf(programFile()), OldBackup);
    }

    QString programFile() const { return dir.filePath(u"zlkw"_s); }

    AutoUpgrader::Outcome check(const QString &informationUrl, const QByteArray &pinned)
    {
        return check(informationUrl, pinned, program);
    }
    AutoUpgrader::Outcome check(const QString &informationUrl, const QByteArray &pinned, ProgramControl &control)
    {
        return AutoUpgrader(messages, control,
                            {QUrl(informationUrl), CurrentVersion, pinned, 3000ms, 3000ms, 2000ms, 2000ms,
                             programFile(), 5000ms})
            .CheckForUpdate();
    }

    // The stand-in's download directory offers newProgram as version 3.0.1,
    // and the user agrees to the upgrade.
    void offer(StandinService &service, const QByteArray &newProgram)
    {
        service.start(true);
        write(service.downloadDirectory() + u"/zlkw.inf"_s, informationFor("3.0.1", "zlkw-3.0.1", newProgram));
        write(service.downloadDirectory() + u"/zlkw-3.0.1"_s, newProgram);
        messages.setNextAnswer(true);
    }

    void expectNothingChanged() const
    {
        EXPECT_EQ(readAll(programFile()), OldProgram);
        EXPECT_EQ(readAll(AutoUpgrader::BackupFileOf(programFile())), OldBackup);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
                  QStringList({u"zlkw"_s, u"zlkw.bak"_s}));
        EXPECT_EQ(program.handOvers, 0);
    }

    QTemporaryDir dir;
    RecordingMessageBox messages;
    FakeProgramControl program;
    // The real hand-over: it starts the new program and waits for its report.
    // Named for this process: the cases run in parallel.
    const QString guardName = u"ZLKWUpgradeTest-"_s + QString::number(QCoreApplication::applicationPid());
    SingleInstanceLock guard{guardName};
    QtProgramControl realProgram{guard, programFile(), ShortWatch};
    QtProgramControl watchfulProgram{guard, programFile(), LongWatch};
};

// The whole way through the stand-in's download directory: asked with the
// notes, the new program in place with the old one's rights, the old one
// kept as the backup, and the hand-over once the new one reported.
TEST_F(AutoUpgraderTest, InstallsAVerifiedNewerProgramAndHandsOver)
{
    StandinService service;
    offer(service, NewProgram);
    const QFile::Permissions rights = QFile::permissions(programFile());

    EXPECT_EQ(check(service.httpBase() + u"/down/zlkw.inf"_s, sha256(NewProgram), realProgram),
              AutoUpgrader::Outcome::Upgraded);

    EXPECT_EQ(messages.texts(), QStringList{u"发现新版本 3.0.1（当前版本 3.0.0.18）。\r修复了上传\r是否现在升级？"_s});
    EXPECT_EQ(readAll(programFile()), NewProgram);
    EXPECT_EQ(QFile::permissions(programFile()), rights);
    EXPECT_EQ(readAll(AutoUpgrader::BackupFileOf(programFile())), OldProgram);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({u"zlkw"_s, u"zlkw.bak"_s}));
    EXPECT_TRUE(realProgram.isTerminating());
}

struct FailingProgram
{
    const char *what;
    QByteArray script;
};

// A new program that dies before it reports (on Windows: a DLL it needs is
// missing), or right after, would strand the shop without a client: the
// old one goes back in its place, with its rights, and runs on.
TEST_F(AutoUpgraderTest, PutsTheOldProgramBackWhenTheNewOneDoesNotStart)
{
    const FailingProgram cases[] = {
        {"crashes at its start", CrashingProgram},
        {"crashes once it reported", "#!/bin/sh\necho up >> \"$2\"\nkill -SEGV $$\n"},
        {"ends once it reported", "#!/bin/sh\necho up >> \"$2\"\nexit 0\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        reinstall();
        messages = RecordingMessageBox();
        StandinService service;
        offer(service, c.script);
        const QFile::Permissions rights = QFile::permissions(programFile());

        EXPECT_EQ(check(service.httpBase() + u"/down/zlkw.inf"_s, sha256(c.script), watchfulProgram),
                  AutoUpgrader::Outcome::Failed);

        ASSERT_EQ(messages.texts().size(), 2);
        EXPECT_EQ(messages.texts()[1], AutoUpgrader::StartFailedText);
        EXPECT_EQ(readAll(programFile()), OldProgram);
        EXPECT_EQ(QFile::permissions(programFile()), rights);
        EXPECT_EQ(readAll(AutoUpgrader::BackupFileOf(programFile())), OldProgram);
        EXPECT_EQ(entries(dir.path()), QStringList({u"zlkw"_s, u"zlkw.bak"_s}));
        EXPECT_FALSE(watchfulProgram.isTerminating());
        SingleInstanceLock other(guardName);
        EXPECT_FALSE(other.tryAcquire()) << "the old instance holds its guard again";
    }
}

// The old program could not be put back, or what came back is not it: the
// message says so, and names where the old program still is, if anywhere.
// The failing new program itself spoils the scene, before it crashes.
TEST_F(AutoUpgraderTest, SaysSoWhenTheOldProgramCannotBePutBack)
{
    const QString kept = AutoUpgrader::BackupFileOf(programFile());
    const QString cannotRestore = u"Cannot put "_s + kept + u" back as "_s + programFile();
    const struct
    {
        const char *what;
        QByteArray spoiler;
        QString message;
        QByteArray inPlace;
    } cases[] = {
        {"the kept program gone",
         "rm \"$0.bak\"",
         AutoUpgrader::RestoreFailedText({}) + u"\r"_s + cannotRestore + u": No such file or directory"_s,
         {}},
        {"the kept program replaced by another", "printf '#!/bin/sh\\necho impostor\\n' > \"$0.bak\"",
         AutoUpgrader::RestoreFailedText({}) + u"\r换回后的 "_s + programFile() + u" 不是原来的程序"_s,
         "#!/bin/sh\necho impostor\n"},
        {"a folder in the program's place", "rm \"$0\"; mkdir \"$0\"",
         AutoUpgrader::RestoreFailedText(kept) + u"\r"_s + cannotRestore + u": Is a directory"_s, "(missing)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        reinstall();
        messages = RecordingMessageBox();
        StandinService service;
        const QByteArray spoiling = "#!/bin/sh\n" + c.spoiler + "\nkill -SEGV $$\n";
        offer(service, spoiling);

        EXPECT_EQ(check(service.httpBase() + u"/down/zlkw.inf"_s, sha256(spoiling), watchfulProgram),
                  AutoUpgrader::Outcome::Failed);

        ASSERT_EQ(messages.texts().size(), 2);
        EXPECT_EQ(messages.texts()[1], c.message);
        EXPECT_EQ(readAll(programFile()), c.inPlace.isEmpty() ? spoiling : c.inPlace);
        EXPECT_FALSE(watchfulProgram.isTerminating());
    }
}

// A backup that cannot be replaced (a folder of that name) must fail the
// update before the running program loses its name, and the message names
// that file.
TEST_F(AutoUpgraderTest, KeepsTheRunningProgramWhenItsBackupCannotBeReplaced)
{
    const QString backup = AutoUpgrader::BackupFileOf(programFile());
    ASSERT_TRUE(QFile::remove(backup));
    ASSERT_TRUE(QDir().mkpath(backup));
    write(backup + u"/notes.txt"_s, "kept by the shop");
    StandinService service;
    offer(service, NewProgram);

    EXPECT_EQ(check(service.httpBase() + u"/down/zlkw.inf"_s, sha256(NewProgram)), AutoUpgrader::Outcome::Failed);

    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(messages.texts()[1],
              AutoUpgrader::InstallFailedText + u"\rCannot keep "_s + programFile() + u" as "_s + backup
                  + u": Is a directory"_s);
    EXPECT_EQ(readAll(programFile()), OldProgram);
    EXPECT_EQ(entries(dir.path()), QStringList({u"zlkw"_s, u"zlkw.bak"_s}));
    EXPECT_EQ(entries(backup), QStringList{u"notes.txt"_s});
    EXPECT_EQ(program.handOvers, 0);
    EXPECT_EQ(runProgram(programFile()), std::pair(0, "old\n"_ba));
}

// Nothing newer, nothing to trust the download by, or the user says no:
// nothing changes and, but for the question, nothing is said.
TEST_F(AutoUpgraderTest, OffersOnlyANewerVersionItCanVerify)
{
    StandinService service;
    service.start(true);
    write(service.downloadDirectory() + u"/zlkw-new"_s, NewProgram);
    const struct
    {
        const char *what;
        QByteArray version;
        QByteArray pinned;
        AutoUpgrader::Outcome outcome;
    } cases[] = {
        {"the same version", "3.0.0.18", sha256(NewProgram), AutoUpgrader::Outcome::UpToDate},
        {"an older version whose text sorts later", "3.0.0.9", sha256(NewProgram), AutoUpgrader::Outcome::UpToDate},
        {"no pinned digest over plain http", "3.1", {}, AutoUpgrader::Outcome::Unverifiable},
        {"the digest of another release pinned", "3.1", sha256(OldProgram), AutoUpgrader::Outcome::Unverifiable},
        {"declined", "3.1", sha256(NewProgram), AutoUpgrader::Outcome::Declined},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        messages = RecordingMessageBox();
        write(service.downloadDirectory() + u"/zlkw.inf"_s, informationFor(c.version, "zlkw-new", NewProgram));
        EXPECT_EQ(check(service.httpBase() + u"/down/zlkw.inf"_s, c.pinned), c.outcome);
        const bool asked = c.outcome == AutoUpgrader::Outcome::Declined;
        EXPECT_EQ(messages.shown().size(), asked ? 1u : 0u);
        expectNothingChanged();
    }
}

// Every way the information or the download can fail: the reason in the
// user's words (or nothing, when the vendor's site is simply out of
// reach), and the program as it was. No answer is read far past the size
// expected of it.
TEST_F(AutoUpgraderTest, ChangesNothingWhenAStepFails)
{
    constexpr qint64 Flood = 128 * 1024 * 1024;
    const QByteArray tampered = NewProgram + "echo tampered\n";
    const QString closed = TestWebServer::closedBase();
    // In eight pieces, past the two-second deadline; long enough for the
    // header to come whole in the first.
    const auto slowly = [](const QByteArray &body) {
        TestWebServer::Response response = TestWebServer::ok(body);
        response.trickle = 400ms;
        return response;
    };
    const struct
    {
        const char *what;
        TestWebServer::Response information;
        TestWebServer::Response program;
        QString message;
    } cases[] = {
        {"the site out of reach",
         TestWebServer::ok(informationFor("3.1", (closed + u"/x"_s).toUtf8(), NewProgram)),
         {},
         QString()},
        {"no information file", TestWebServer::status("404 Not Found"), {}, AutoUpgrader::NoInformationText},
        {"information that is not ours",
         TestWebServer::ok("<html>maintenance</html>"),
         {},
         AutoUpgrader::NoInformationText},
        {"information broken off",
         {"HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n[Update]\nVersion=3.1\n"},
         {},
         AutoUpgrader::ConnectionLostText},
        {"the program missing", TestWebServer::ok(informationFor("3.1", "zlkw-3.1", NewProgram)),
         TestWebServer::status("404 Not Found"), AutoUpgrader::FileLostText},
        {"the program's host out of reach",
         TestWebServer::ok(informationFor("3.1", (closed + u"/zlkw-3.1"_s).toUtf8(), NewProgram)),
         {},
         AutoUpgrader::HostUnreachableText},
        {"the program broken off",
         TestWebServer::ok(informationFor("3.1", "zlkw-3.1", NewProgram)),
         {"HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n#!/bin/sh\n"},
         AutoUpgrader::ConnectionLostText},
        {"a tampered program", TestWebServer::ok(informationFor("3.1", "zlkw-3.1", NewProgram)),
         TestWebServer::ok(tampered), AutoUpgrader::VerificationFailedText},
        {"a program with more bytes", TestWebServer::ok(informationFor("3.1", "zlkw-3.1", NewProgram)),
         TestWebServer::ok(NewProgram + "\n"), AutoUpgrader::VerificationFailedText},
        {"information without end", TestWebServer::flooding(Flood), {}, AutoUpgrader::NoInformationText},
        {"a program larger than any",
         TestWebServer::ok("[Update]\nVersion=3.1\nFile=zlkw-3.1\nSize=1073741825\nSha256=" + sha256(NewProgram).toHex()
                           + "\n"),
         {},
         u"升级信息中新版本的程序大小为 1073741825 字节，超过了允许的上限 1073741824 字节（1 GiB），程序没有升级。"_s},
        {"information past the deadline",
         slowly(informationFor("3.1", "zlkw-3.1", NewProgram) + ";" + QByteArray(4096, '#') + "\n"),
         {},
         AutoUpgrader::ConnectionLostText},
        {"a program without end", TestWebServer::ok(informationFor("3.1", "zlkw-3.1", NewProgram)),
         TestWebServer::flooding(Flood), AutoUpgrader::VerificationFailedText},
        {"a program past the deadline", TestWebServer::ok(informationFor("3.1", "zlkw-3.1", NewProgram)),
         slowly(NewProgram + QByteArray(4096, '#')), AutoUpgrader::ConnectionLostText},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        messages = RecordingMessageBox();
        messages.setNextAnswer(true);
        const TestWebServer site([&c](const QByteArray &head) {
            return head.startsWith("GET /down/zlkw.inf ") ? c.information : c.program;
        });
        const QString informationUrl = site.url(u"/down/zlkw.inf"_s);
        const bool reachable = !c.message.isEmpty();
        EXPECT_EQ(check(reachable ? informationUrl : closed + u"/down/zlkw.inf"_s, sha256(NewProgram)),
                  reachable ? AutoUpgrader::Outcome::Failed : AutoUpgrader::Outcome::Unreachable);
        QStringList said = messages.texts();
        if (said.size() == 2 && said.first().startsWith(u"发现新版本"_s))
            said.removeFirst();
        EXPECT_EQ(said, reachable ? QStringList{c.message} : QStringList());
        expectNothingChanged();
        EXPECT_LT(site.bytesSent(), Flood / 4);
    }
}

TEST_F(AutoUpgraderTest, KeepsTheOldProgramWhenTheNewOneCannotBePutInPlace)
{
    StandinService service;
    service.start(true);
    write(service.downloadDirectory() + u"/zlkw.inf"_s, informationFor("3.1", "zlkw-3.1", NewProgram));
    write(service.downloadDirectory() + u"/zlkw-3.1"_s, NewProgram);
    // A directory where the new program would be written.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"zlkw.new"_s));
    messages.setNextAnswer(true);

    EXPECT_EQ(check(service.httpBase() + u"/down/zlkw.inf"_s, sha256(NewProgram)), AutoUpgrader::Outcome::Failed);

    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_TRUE(messages.texts()[1].startsWith(AutoUpgrader::InstallFailedText + u"\r"_s))
        << messages.texts()[1].toStdString();
    EXPECT_EQ(readAll(programFile()), OldProgram);
    EXPECT_EQ(readAll(AutoUpgrader::BackupFileOf(programFile())), OldBackup);
    EXPECT_EQ(program.handOvers, 0);
}

constexpr qint64 Page = 4096;

// A program of `bytes` (a whole number of pages) that says `word` or, as a
// new version, crashes at its start.
QByteArray paddedProgram(const QByteArray &body, qint64 bytes)
{
    QByteArray program = "#!/bin/sh\n" + body + "\nexit 0\n";
    return program + QByteArray(bytes - program.size() - 1, '#') + '\n';
}

// The program directory on a disk of its own (a tmpfs; root only) that a
// filler takes up but for the room a case leaves.
class AutoUpgraderOnAFullDisk : public AutoUpgraderTest
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a tmpfs needs root; CI runs the tests as root";
        ASSERT_TRUE(dir.isValid());
        disk.emplace(dir.path(), 256 * Page);
        if (!disk->isMounted())
            GTEST_SKIP() << "cannot mount a tmpfs here: " << disk->error().toStdString();
        write(programFile(), LargeOldProgram);
        QFile::setPermissions(programFile(), QFile::permissions(programFile()) | QFile::ExeOwner);
        ASSERT_TRUE(guard.tryAcquire());
    }

    void leaveRoom(qint64 bytes)
    {
        QFile filler(dir.filePath(u"filler"_s));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray page(Page, 'f');
        while (filler.write(page) == page.size()) { }
        filler.close();
        ASSERT_TRUE(filler.resize(filler.size() - bytes));
        ASSERT_EQ(room(), bytes);
    }

    qint64 room() const { return QStorageInfo(dir.path()).bytesAvailable(); }

    const QByteArray LargeOldProgram = paddedProgram("echo old", 32 * Page);
    std::optional<TmpfsMount> disk;
};

// Room for the new program and the update's record, none for a copy of the
// old one: the old one goes back by its names alone, whole, and starts.
TEST_F(AutoUpgraderOnAFullDisk, PutsTheOldProgramBackWithoutRoomForACopy)
{
    const QByteArray crashing = paddedProgram("kill -SEGV $$", 32 * Page);
    StandinService service;
    offer(service, crashing);
    leaveRoom(33 * Page);
    ASSERT_LT(room(), crashing.size() + LargeOldProgram.size());

    EXPECT_EQ(check(service.httpBase() + u"/down/zlkw.inf"_s, sha256(crashing), watchfulProgram),
              AutoUpgrader::Outcome::Failed);

    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(messages.texts()[1], AutoUpgrader::StartFailedText);
    EXPECT_EQ(readAll(programFile()), LargeOldProgram);
    EXPECT_EQ(readAll(AutoUpgrader::BackupFileOf(programFile())), LargeOldProgram);
    EXPECT_EQ(entries(dir.path()), QStringList({u"filler"_s, u"zlkw"_s, u"zlkw.bak"_s}));
    EXPECT_EQ(runProgram(programFile()), std::pair(0, "old\n"_ba));
}

// A small new program (under 16 KiB) on a disk with no room, or too little,
// for it or for the update's record: the old program stays whole and in
// place, nothing of the download stays behind, and the user hears why.
TEST_F(AutoUpgraderOnAFullDisk, KeepsTheOldProgramWholeWhenTheDownloadDoesNotFit)
{
    const QByteArray small = paddedProgram("echo new", 3 * Page);
    const QString cannotWrite = AutoUpgrader::InstallFailedText + u"\r无法写入 "_s;
    StandinService service;
    offer(service, small);
    const struct
    {
        const char *what;
        qint64 room;
    } cases[] = {
        {"no room", 0},
        {"room for a part", Page},
        {"room for the program, none for the record", 3 * Page},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(dir.filePath(u"filler"_s));
        leaveRoom(c.room);
        messages = RecordingMessageBox();
        messages.setNextAnswer(true);

        EXPECT_EQ(check(service.httpBase() + u"/down/zlkw.inf"_s, sha256(small)), AutoUpgrader::Outcome::Failed);

        ASSERT_EQ(messages.texts().size(), 2);
        EXPECT_TRUE(messages.texts()[1].startsWith(cannotWrite)) << messages.texts()[1].toStdString();
        EXPECT_EQ(readAll(programFile()), LargeOldProgram);
        EXPECT_EQ(entries(dir.path()), QStringList({u"filler"_s, u"zlkw"_s}));
        EXPECT_EQ(room(), c.room) << "nothing of the download is left";
        EXPECT_EQ(program.handOvers, 0);
        EXPECT_EQ(runProgram(programFile()), std::pair(0, "old\n"_ba));
    }
}

// The real client as the new version, its start watched by nobody: a
// start that finds its previous one never lasted puts the kept program
// back and starts it; one that lasts ProgramControl::HandOverWatch ends
// the probation. The client's guard in a runtime folder of the test's own.
class ProbationAtStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid() && dir.isValid());
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(ZLKW_CLIENT_PROGRAM), programFile()));
        QFile kept(AutoUpgrader::BackupFileOf(programFile()));
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly) && kept.write(KeptProgram) == KeptProgram.size());
        kept.close();
        kept.setPermissions(kept.permissions() | QFile::ExeOwner);
        UpdateProbation::begin(programFile(), u"3.0.1"_s, UpdateProbation::Fingerprint::of(programFile()),
                               UpdateProbation::Fingerprint::of(kept.fileName()));
    }

    void TearDown() override
    {
        if (client.state() != QProcess::NotRunning) {
            client.kill();
            client.waitForFinished();
        }
    }

    QString programFile() const { return dir.filePath(u"zlkw"_s); }
    QString probationFile() const { return AutoUpgrader::ProbationFileOf(programFile()); }

    void startClient()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        client.setProcessEnvironment(environment);
        client.setWorkingDirectory(dir.path());
        client.start(programFile(), {});
        ASSERT_TRUE(client.waitForStarted());
    }

    // What the client does on its own in its folder; the bound only keeps a
    // broken client from hanging the test.
    bool within(std::chrono::milliseconds bound, const std::function<bool()> &done) const
    {
        return DirectoryWatch::waitUntil(dir.path(), done, bound);
    }

    // The program the update replaced: it leaves a word that it ran.
    const QByteArray KeptProgram = "#!/bin/sh\necho started > \"$(dirname \"$0\")/kept-started\"\n";
    QTemporaryDir runtime;
    QTemporaryDir dir;
    QProcess client;
};

TEST_F(ProbationAtStart, AStartAfterOneThatDidNotLastPutsTheKeptProgramBack)
{
    // The first start, which then crashed: it counted itself.
    ASSERT_EQ(UpdateProbation::atStart(programFile()), UpdateProbation::Verdict::OnProbation);
    startClient();
    EXPECT_TRUE(client.waitForFinished(60000));
    EXPECT_EQ(client.exitCode(), 0);
    EXPECT_TRUE(within(60s, [&] { return QFile::exists(dir.filePath(u"kept-started"_s)); }))
        << "the kept program was not started";
    EXPECT_EQ(readAll(programFile()), KeptProgram);
    EXPECT_EQ(readAll(AutoUpgrader::BackupFileOf(programFile())), KeptProgram);
    EXPECT_FALSE(QFile::exists(probationFile()));
}

TEST_F(ProbationAtStart, AStartThatLastsEndsTheProbation)
{
    StandinService service;
    service.addAccount(u"demo"_s, u"demo123"_s, u"50"_s, u"翎舟示范超市"_s);
    service.start();
    ASSERT_TRUE(layOutRunnableHost(dir.path(), service.address()));
    const QByteArray newProgram = readAll(programFile());
    startClient();
    EXPECT_TRUE(within(60s, [&] { return readAll(probationFile()).contains("Starts=1"); }))
        << readAll(probationFile()).toStdString();
    EXPECT_TRUE(within(60s, [&] { return !QFile::exists(probationFile()); }));
    EXPECT_EQ(client.state(), QProcess::Running);
    EXPECT_EQ(readAll(programFile()), newProgram);
    EXPECT_FALSE(QFile::exists(dir.filePath(u"kept-started"_s)));
}

} // namespace
