// An update hands over to the new program only once it reports that it is
// up. Real processes stand for the new version: scripts that report, crash
// at their start or hang without a word, a program the dynamic loader
// refuses (its library is missing), and the real client.
#include "platform/QtProgramControl.h"
#include "platform/SingleInstanceLock.h"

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
        control.emplace(*guard, programFile());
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

TEST_F(ProgramHandOver, EndsThisInstanceOnceTheNewProgramReports)
{
    installScript(R"([ "$1" = --report-start ] && echo up >> "$2")");
    EXPECT_TRUE(control->handOver(10s));
    EXPECT_TRUE(control->isTerminating());
    EXPECT_FALSE(heldElsewhere()) << "the guard is left for the new program";
}

TEST_F(ProgramHandOver, HandsOverToTheRealClient)
{
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(ZLKW_CLIENT_PROGRAM), programFile()));
    EXPECT_TRUE(control->handOver(60s));
    EXPECT_TRUE(control->isTerminating());
    EXPECT_TRUE(heldElsewhere()) << "the new client holds the guard";
}

struct NewProgram
{
    const char *name;
    QByteArray script;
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
    if (program.script.isEmpty())
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(ZLKW_NEEDS_VANISHED_LIBRARY), programFile()));
    else
        installScript(program.script);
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
    ::testing::Values(NewProgram{"crashes_at_its_start", "kill -SEGV $$"}, NewProgram{"loader_refuses_it", {}},
                      NewProgram{"hangs_without_a_word", R"(echo $$ > "$(dirname "$0")/pid"; exec sleep 60)"},
                      NewProgram{"reports_nowhere", "echo up; exec sleep 60"}),
    [](const auto &test) { return std::string(test.param.name); });

} // namespace
