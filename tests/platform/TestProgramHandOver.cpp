// An update hands over to the new program only once it reports that it is
// up and then keeps running while this instance watches it. Real processes
// stand for the new version: scripts that report, crash at their start or
// a moment after reporting, or hang without a word, a program the dynamic
// loader refuses (its library is missing), and the real client, which
// reports only once its window is up.
#include "platform/QtProgramControl.h"
#include "platform/SingleInstanceLock.h"

#include "support/RunnableHost.h"
#include "support/StandinService.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString GuardName = u"ZLKWClient"_s;
// Long enough never to end before a new program that fails does: the
// failing cases end by what the new program does, not by the clock.
constexpr std::chrono::milliseconds LongWatch = 60s;
// The cases that succeed hold their new program running, whatever the watch.
constexpr std::chrono::milliseconds ShortWatch = 300ms;

class ProgramHandOver : public ::testing::Test
{
protected:
    // The guard in a runtime folder of the test's own, where the real
    // client, started from here, looks for it too.
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid() && dir.isValid());
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        guard.emplace(GuardName);
        ASSERT_TRUE(guard->tryAcquire());
        control.emplace(*guard, programFile(), LongWatch);
    }

    // Whatever the programs left running.
    void TearDown() override { QProcess::execute(u"pkill"_s, {u"-KILL"_s, u"-f"_s, dir.path()}); }

    QString programFile() const { return dir.filePath(u"zlkw"_s); }

    void installScript(const QByteArray &body) const
    {
        QFile program(programFile());
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\n" + body + '\n');
        program.close();
        QFile::setPermissions(programFile(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    static bool heldElsewhere()
    {
        SingleInstanceLock other(GuardName);
        return !other.tryAcquire();
    }

    QTemporaryDir runtime;
    QTemporaryDir dir;
    std::optional<SingleInstanceLock> guard;
    std::optional<QtProgramControl> control;
};

// Held running once it has reported, until TearDown ends it (its command
// line names the folder) or the folder is gone.
TEST_F(ProgramHandOver, EndsThisInstanceOnceTheNewProgramReportsAndRunsOn)
{
    installScript(R"sh(exec >/dev/null 2>&1; [ "$1" = --report-start ] && echo up >> "$2"
while [ -d "$(dirname "$0")" ]; do sleep 0.1; done)sh");
    control.emplace(*guard, programFile(), ShortWatch);
    EXPECT_TRUE(control->handOver(10s));
    EXPECT_TRUE(control->isTerminating());
    EXPECT_FALSE(heldElsewhere()) << "the guard is left for the new program";
}

TEST_F(ProgramHandOver, HandsOverToTheRealClientOnceItsWindowIsUp)
{
    StandinService service;
    service.addAccount(u"demo"_s, u"demo123"_s, u"50"_s, u"翎舟示范超市"_s);
    service.start();
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(ZLKW_CLIENT_PROGRAM), programFile()));
    ASSERT_TRUE(layOutRunnableHost(dir.path(), service.address()));
    control.emplace(*guard, programFile(), ShortWatch);
    EXPECT_TRUE(control->handOver(60s));
    EXPECT_TRUE(control->isTerminating());
    EXPECT_TRUE(heldElsewhere()) << "the new client holds the guard";
}

enum class Source { Script, VanishedLibrary, RealClientAlone };

struct NewProgram
{
    const char *name;
    Source source;
    QByteArray script = {};
};

void PrintTo(const NewProgram &program, std::ostream *out)
{
    *out << program.name;
}

// Gone, or a zombie nobody collected yet.
bool running(const QByteArray &pid)
{
    QFile stat(u"/proc/"_s + QString::fromLatin1(pid) + u"/stat"_s);
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    return !line.mid(line.lastIndexOf(')') + 2, 1).contains('Z');
}

class ProgramHandOverFails : public ProgramHandOver, public ::testing::WithParamInterface<NewProgram>
{
};

// Ended if it still runs; this instance takes its guard back and goes on.
TEST_P(ProgramHandOverFails, KeepsThisInstance)
{
    const NewProgram &program = GetParam();
    switch (program.source) {
    case Source::Script:
        installScript(program.script);
        break;
    case Source::VanishedLibrary:
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(ZLKW_NEEDS_VANISHED_LIBRARY), programFile()));
        break;
    case Source::RealClientAlone:
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(ZLKW_CLIENT_PROGRAM), programFile()));
        break;
    }
    EXPECT_FALSE(control->handOver(2s));
    EXPECT_FALSE(control->isTerminating());
    EXPECT_TRUE(heldElsewhere()) << "this instance holds its guard again";
    QFile pid(dir.filePath(u"pid"_s));
    if (pid.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(running(pid.readAll().trimmed())) << "the silent new program was ended";
    }
}

INSTANTIATE_TEST_SUITE_P(
    NewPrograms, ProgramHandOverFails,
    ::testing::Values(NewProgram{"crashes_at_its_start", Source::Script, "kill -SEGV $$"},
                      NewProgram{"loader_refuses_it", Source::VanishedLibrary},
                      NewProgram{"hangs_without_a_word", Source::Script,
                                 R"(echo $$ > "$(dirname "$0")/pid"; exec sleep 60)"},
                      NewProgram{"reports_nowhere", Source::Script, "echo up; exec sleep 60"},
                      // Up, and down a moment later: the watch, not the clock, sees it go.
                      NewProgram{"crashes_after_reporting", Source::Script, R"(echo up >> "$2"; kill -SEGV $$)"},
                      NewProgram{"ends_after_reporting", Source::Script, R"(echo up >> "$2"; exit 0)"},
                      // The real client in a folder without the host system: it
                      // takes the guard and refuses to run, as it would where
                      // its settings cannot be read.
                      NewProgram{"real_client_that_refuses_to_run", Source::RealClientAlone}),
    [](const auto &test) { return std::string(test.param.name); });

} // namespace
