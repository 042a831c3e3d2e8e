// The program asked to end in the middle of something: a message during
// the window's creation, a refused re-join, a refused sign-in whose
// settings dialog restarts the program, an account gone during a job, the
// exit command while the archive travels. The real program control and
// main loop, in a child process (zlkw-harness, see ProgramHarness.cpp),
// against the stand-in; each time the process must end by itself with
// exit code 0 within seconds, and let the next instance start.
#include "common/TQivSystem.h"

#include "faults/FaultRelay.h"
#include "faults/ShopHost.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int Rows = 3000;
const QString NotFound = u"服务端已经无法找到对应用户！将强制退出。"_s;

class ProgramEnding : public ::testing::Test
{
protected:
    ProgramEnding()
    {
        if (!QFile::copy(QStringLiteral(ZLKW_HARNESS_BINARY), host.dir.filePath(u"zlkw-harness"_s)))
            throw std::runtime_error("cannot install zlkw-harness");
    }

    // The harness in the shop's directory; prefix runs it through another
    // program (unshare) first.
    std::unique_ptr<QProcess> start(const QStringList &arguments, const QStringList &prefix = {})
    {
        auto harness = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        harness->setProcessEnvironment(environment);
        harness->setWorkingDirectory(host.dir.path());
        harness->setProcessChannelMode(QProcess::ForwardedChannels);
        const QStringList command = prefix + QStringList{host.dir.filePath(u"zlkw-harness"_s)} + arguments;
        harness->start(command.front(), command.mid(1));
        if (!harness->waitForStarted())
            throw std::runtime_error("zlkw-harness did not start");
        return harness;
    }

    // The exit code, or -1 when the process had to be killed after timeout.
    static int exitCodeWithin(QProcess &harness, std::chrono::milliseconds timeout)
    {
        if (harness.waitForFinished(static_cast<int>(timeout.count())))
            return harness.exitStatus() == QProcess::NormalExit ? harness.exitCode() : -1;
        harness.kill();
        harness.waitForFinished();
        return -1;
    }

    QStringList log() const
    {
        return QString::fromUtf8(host.dir.read(u"harness.log"_s)).split(u'\n', Qt::SkipEmptyParts);
    }

    // Until the log holds line `times` times.
    bool waitForLogLine(const QString &line, std::chrono::milliseconds timeout, qsizetype times = 1) const
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (log().count(line) < times) {
            if (elapsed.elapsed() > timeout.count())
                return false;
            QThread::msleep(50);
        }
        return true;
    }

    // A second start after the first ended: not refused by the first's
    // single-instance guard, and it ends by itself too.
    void expectANewInstanceToStart()
    {
        QFile::remove(host.dir.filePath(u"harness.log"_s));
        const auto next = start({});
        EXPECT_EQ(exitCodeWithin(*next, 30s), 0) << log().join(u" | "_s).toStdString();
        EXPECT_FALSE(log().contains(u"message: 软件已经在运行中！不能同时运行"_s));
        EXPECT_EQ(log().value(log().size() - 1), u"exit 0"_s);
    }

    // Through the service's own command line, while it runs.
    void removeTheAccount() const
    {
        QProcess::execute(QStringLiteral(ZLKW_STANDIN_BINARY),
                          {u"--data"_s, host.service.dataDirectory(), u"--remove-account"_s, u"demo"_s});
    }

    ShopHost host{Rows};
    QTemporaryDir runtime;
};

// "此计算机未安装Firebird" while the window is made: the rest of its creation
// talks to the service, then the program ends. Firebird's tools are hidden
// from the program in a mount namespace of its own.
TEST_F(ProgramEnding, EndsAfterTheMessageThatFirebirdIsMissing)
{
    host.startService();
    const auto harness = start(
        {}, {u"unshare"_s, u"-m"_s, u"sh"_s, u"-c"_s, u"mount --bind /dev/null /usr/bin/gfix && exec \"$0\" \"$@\""_s});
    EXPECT_EQ(exitCodeWithin(*harness, 20s), 0) << log().join(u" | "_s).toStdString();
    EXPECT_TRUE(log().contains(u"message: 此计算机未安装Firebird"_s)) << log().join(u" | "_s).toStdString();
    EXPECT_EQ(log().back(), u"exit 0"_s);
    expectANewInstanceToStart();
}

// The re-join's sign-in is refused: the account is gone at the service.
TEST_F(ProgramEnding, EndsAfterARejoinThatTheServiceRefuses)
{
    host.startService();
    const auto harness = start({u"--then"_s, u"rejoin"_s, u"--on-go"_s});
    ASSERT_TRUE(waitForLogLine(u"window"_s, 30s)) << log().join(u" | "_s).toStdString();
    removeTheAccount();
    host.dir.writeBytes(u"go"_s, "");
    EXPECT_EQ(exitCodeWithin(*harness, 20s), 0) << log().join(u" | "_s).toStdString();
    EXPECT_TRUE(log().contains(u"message: 用户不存在，请检查登录设置"_s)) << log().join(u" | "_s).toStdString();
    EXPECT_EQ(log().back(), u"exit 0"_s);
    expectANewInstanceToStart();
}

// A wrong password at the start: the service's refusal asks for the
// settings, where the right one is saved; the program restarts itself.
TEST_F(ProgramEnding, RestartsAfterTheSettingsOfARefusedStart)
{
    host.service.start();
    host.configure(host.service.address());
    host.dir.writeBytes(u"zlkw.ini"_s,
                        host.dir.read(u"zlkw.ini"_s)
                            .replace(TQivSystem().PowerEncry(u"demo123demo"_s, u"quilt"_s).toLatin1(),
                                     TQivSystem().PowerEncry(u"wrongdemo"_s, u"quilt"_s).toLatin1()));
    const auto harness = start({u"--password"_s, u"demo123"_s});
    EXPECT_EQ(exitCodeWithin(*harness, 20s), 0) << log().join(u" | "_s).toStdString();
    // The restarted instance signs in with the saved password and ends.
    EXPECT_TRUE(waitForLogLine(u"window"_s, 30s)) << log().join(u" | "_s).toStdString();
    EXPECT_TRUE(waitForLogLine(u"exit 0"_s, 30s, 2)) << log().join(u" | "_s).toStdString();
    expectANewInstanceToStart();
}

// The account is there for the job's sign-in and gone when the job asks
// for it: the job says so and the program ends. The window starts with the
// service itself; the job then goes through a relay that removes the
// account as the job's sign-in reads the service time.
TEST_F(ProgramEnding, EndsWhenTheAccountIsGoneDuringAJob)
{
    host.startService();
    const auto harness = start({u"--then"_s, u"upload"_s, u"--on-go"_s});
    ASSERT_TRUE(waitForLogLine(u"window"_s, 30s)) << log().join(u" | "_s).toStdString();
    FaultRelay::Plan plan = FaultRelay::Plan::delayReply("TClientRule.GetCurDateTime", 500ms);
    plan.onFault = [this] { removeTheAccount(); };
    FaultRelay relay(host.service.port(), plan);
    host.configure(relay.address());
    host.dir.writeBytes(u"go"_s, "");
    EXPECT_EQ(exitCodeWithin(*harness, 30s), 0) << log().join(u" | "_s).toStdString();
    EXPECT_TRUE(relay.hasStruck());
    EXPECT_TRUE(log().contains(u"message: "_s + NotFound)) << log().join(u" | "_s).toStdString();
    EXPECT_EQ(log().back(), u"exit 0"_s);
    EXPECT_EQ(host.storedFiles(), QStringList());
    EXPECT_EQ(host.workFiles(), QStringList());
    expectANewInstanceToStart();
}

// The exit command while the archive travels: the upload completes, then
// the program ends.
TEST_F(ProgramEnding, EndsAfterTheUploadWhenExitIsChosenDuringIt)
{
    host.service.start();
    FaultRelay relay(host.service.port(), FaultRelay::Plan::delayReply("TUpdateRule.UpdateFile", 2s));
    host.configure(relay.address());
    const auto harness = start({u"--then"_s, u"exit-during-upload"_s});
    EXPECT_EQ(exitCodeWithin(*harness, 30s), 0) << log().join(u" | "_s).toStdString();
    EXPECT_TRUE(log().contains(u"question: 您真的要退出琥珀岗哨程序吗？"_s)) << log().join(u" | "_s).toStdString();
    EXPECT_EQ(host.storedFiles().size(), 1);
    EXPECT_EQ(host.logRows(), 1);
    EXPECT_EQ(host.workFiles(), QStringList());
    expectANewInstanceToStart();
}

} // namespace
