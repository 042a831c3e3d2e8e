#include "platform/QtProgramControl.h"
#include "platform/SingleInstanceLock.h"

#include "app/update/AutoUpgrader.h"
#include "app/update/UpdateInformation.h"

#include "support/FakeProgramControl.h"
#include "support/RecordingMessageBox.h"
#include "support/StandinService.h"
#include "support/TestWebServer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QByteArray OldProgram = "#!/bin/sh\necho old\n";
// Up as soon as it runs: it reports where the old one asked it to.
const QByteArray NewProgram = "#!/bin/sh\n[ \"$1\" = --report-start ] && echo up >> \"$2\"\n";
const QByteArray CrashingProgram = "#!/bin/sh\nkill -SEGV $$\n";
const QByteArray OldBackup = "#!/bin/sh\necho older\n";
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
    QtProgramControl realProgram{guard, programFile()};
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

// A new program that dies before it reports (on Windows: a DLL it needs is
// missing) would strand the shop without a client: the old one goes back
// in its place, with its rights, and runs on.
TEST_F(AutoUpgraderTest, PutsTheOldProgramBackWhenTheNewOneDoesNotStart)
{
    StandinService service;
    offer(service, CrashingProgram);
    const QFile::Permissions rights = QFile::permissions(programFile());

    EXPECT_EQ(check(service.httpBase() + u"/down/zlkw.inf"_s, sha256(CrashingProgram), realProgram),
              AutoUpgrader::Outcome::Failed);

    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(messages.texts()[1], AutoUpgrader::StartFailedText);
    EXPECT_EQ(readAll(programFile()), OldProgram);
    EXPECT_EQ(QFile::permissions(programFile()), rights);
    EXPECT_EQ(readAll(AutoUpgrader::BackupFileOf(programFile())), OldProgram);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({u"zlkw"_s, u"zlkw.bak"_s}));
    EXPECT_FALSE(realProgram.isTerminating());
    SingleInstanceLock other(guardName);
    EXPECT_FALSE(other.tryAcquire()) << "the old instance holds its guard again";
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

} // namespace
