#include "common/StopRequest.h"

#include "settings/ProgramState.h"

#include "service/TConnectionModule.h"

#include "backup/CommonUnt.h"
#include "backup/FirebirdTools.h"
#include "backup/UploadJob.h"
#include "backup/UploadState.h"

#include "support/DirectoryWatch.h"
#include "support/FakeProgramControl.h"
#include "support/HostDirectory.h"
#include "support/ProcessWatch.h"
#include "support/RecordingJobView.h"
#include "support/RecordingMessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The size test works on megabytes rounded to four places, a half to even.
TEST(UploadRules, RoundsTheArchiveSizeToFourPlacesHalfToEven)
{
    constexpr std::int64_t Megabyte = 1024 * 1024;
    struct Case
    {
        std::int64_t bytes;
        std::int64_t megabytes;
    };
    // One unit is a ten-thousandth of a megabyte, 104.8576 bytes. 52 bytes are 0.496 units and
    // vanish, 53 are 0.505 and add one. 32768 bytes are exactly 312.5 units and go down to the
    // even 312; 98304 are 937.5 and go up to the even 938.
    for (const Case &c : {Case{0, 0}, Case{50 * Megabyte, 500'000}, Case{50 * Megabyte + 52, 500'000},
                          Case{50 * Megabyte + 53, 500'001}, Case{32'768, 312}, Case{98'304, 938},
                          Case{3LL * 1024 * Megabyte, 30'720'000}}) {
        EXPECT_EQ(UploadJob::MegabytesOf(c.bytes), c.megabytes) << c.bytes;
    }
}

// An archive of exactly the limit is sent; 52 bytes more still round to
// the limit, 53 bytes more do not.
TEST(UploadRules, AcceptsAnArchiveUpToTheRoundedLimit)
{
    constexpr std::int64_t Megabyte = 1024 * 1024;
    constexpr std::int64_t Limit = 500'000; // 50 MB
    EXPECT_TRUE(UploadJob::WithinLimit(50 * Megabyte, Limit));
    EXPECT_TRUE(UploadJob::WithinLimit(50 * Megabyte + 52, Limit));
    EXPECT_FALSE(UploadJob::WithinLimit(50 * Megabyte + 53, Limit));
    // Zero is an ordinary limit, not a switch for unlimited: a size passes if it rounds to zero,
    // and 53 bytes already round to one unit.
    EXPECT_TRUE(UploadJob::WithinLimit(0, 0));
    EXPECT_FALSE(UploadJob::WithinLimit(53, 0));
}

// The installation directory is looked for in a fixed order; each
// candidate needs both tools.
TEST(FirebirdTools, TakesTheFirstInstallationThatHasBothTools)
{
    const HostDirectory configured;
    const HostDirectory environment;
    for (const HostDirectory *instance : {&configured, &environment}) {
        for (const QString &tool : {u"bin/gfix"_s, u"bin/gbak"_s}) {
            instance->writeBytes(tool, "#!/bin/sh\n");
            QFile::setPermissions(instance->filePath(tool), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    // The variable belongs to the whole process, so it is removed at the end. The checks in
    // between are EXPECT, not ASSERT, so a failed one still reaches that line.
    qputenv("FIREBIRD", QFile::encodeName(environment.path()));
    EXPECT_EQ(FirebirdTools::instanceDirectory(configured.path()), configured.path());
    EXPECT_EQ(FirebirdTools::instanceDirectory({}), environment.path());
    QFile::remove(environment.filePath(u"bin/gbak"_s));
    EXPECT_EQ(FirebirdTools::instanceDirectory({}), std::optional<QString>(u"/usr/"_s))
        << "a half installation is skipped";
    EXPECT_EQ(FirebirdTools::gfix(u"/usr/"_s), u"/usr/bin/gfix"_s);
    qunsetenv("FIREBIRD");
}

TEST(FirebirdTools, SaysWhichToolIsMissingAndWhereItWasLookedFor)
{
    EXPECT_EQ(FirebirdTools::missing(FirebirdTools::gbak(u"/usr/"_s)), QString());
    // A fresh directory has no tools. The expected text joins path() and bin/gfix directly, so
    // path() has to end in a slash.
    const HostDirectory serverOnly;
    EXPECT_EQ(FirebirdTools::missing(FirebirdTools::gfix(serverOnly.path())),
              u"找不到 Firebird 的工具 gfix（查找过："_s + serverOnly.path()
                  + u"bin/gfix），Firebird 可能安装时未带命令行工具"_s);
}

class ManualConfirmation : public ::testing::Test
{
protected:
    // Each call builds a new job while messages keeps gathering, so a test can call twice and
    // compare both boxes in order.
    bool confirm(int automatic, int manual, const QString &gbakTime)
    {
        state.AutoCount = automatic;
        state.HandCount = manual;
        state.FGbakTime = gbakTime;
        return UploadJob({state, view, messages, program, module, programState, dir.programFile()})
            .ConfirmManualUpload();
    }

    HostDirectory dir;
    UploadState state;
    RecordingJobView view;
    RecordingMessageBox messages;
    FakeProgramControl program;
    ProgramState programState;
    // Has to stay below messages and dir: members are constructed in declaration order, and this
    // initializer uses both.
    TConnectionModule module{messages, dir.programFile()};
};

TEST_F(ManualConfirmation, AsksWithTodaysCounts)
{
    messages.setNextAnswer(true);
    EXPECT_TRUE(confirm(1, 1, u"21:00:00"_s));
    EXPECT_FALSE(confirm(0, 0, QString()));
    ASSERT_EQ(messages.shown().size(), 2u);
    EXPECT_EQ(messages.shown()[0].text, u"今日上传次数：手动[1]，自动[1]\r现在您真的要上传数据吗？"_s);
    EXPECT_TRUE(messages.shown()[0].isQuestion);
    EXPECT_EQ(messages.shown()[0].defaultButton, AppMessageBox::DefaultButton::Yes);
}

TEST_F(ManualConfirmation, WarnsThatTheLastUploadEndsTheAutomaticOne)
{
    // Two manual uploads and no automatic one leave one more for the day. A time in FGbakTime adds
    // the sentence about the automatic backup; an empty one leaves just the blank before the
    // question.
    confirm(0, 2, u"21:00:00"_s);
    confirm(0, 2, QString());
    EXPECT_EQ(messages.texts(),
              QStringList({u"今日手动上传已达[2]次，此次上传之后今天将不能再次上传！\r21:00:00 自动备份将被终止！ "
                           u"现在您真的要上传数据吗？"_s,
                           u"今日手动上传已达[2]次，此次上传之后今天将不能再次上传！\r 现在您真的要上传数据吗？"_s}));
}

TEST_F(ManualConfirmation, RefusesWhenTheDayIsUsedUp)
{
    EXPECT_FALSE(confirm(1, 2, QString()));
    EXPECT_FALSE(messages.shown().front().isQuestion);
    EXPECT_EQ(messages.texts(), QStringList{u"您的当天上传次数已用完！"_s});
}

TEST(RunCommand, ReportsExitCodeAndMergedOutput)
{
    QString output;
    EXPECT_FALSE(RunCommand(u"sh"_s, {u"-c"_s, u"echo out; echo err >&2; exit 3"_s}, output));
    EXPECT_EQ(output, u"out\r\nerr\r\n"_s);
    // output still holds the first command's text here, so the empty result shows that it is
    // replaced, not appended to.
    EXPECT_TRUE(RunCommand(u"sh"_s, {u"-c"_s, u"exit 0"_s}, output));
    EXPECT_EQ(output, QString());
}

// Arguments are separate items: a quote or a blank inside one splits nothing.
TEST(RunCommand, PassesArgumentsUnsplit)
{
    QString output;
    // printf repeats its format for each further argument, so a split would show as
    // [pass"word][with][blanks].
    EXPECT_TRUE(RunCommand(u"printf"_s, {u"[%s]"_s, u"pass\"word with blanks"_s}, output));
    EXPECT_EQ(output, u"[pass\"word with blanks]"_s);
}

TEST(RunCommand, CountsAToolThatCannotStartAsFailed)
{
    QString output;
    EXPECT_FALSE(RunCommand(u"/nonexistent/bin/gfix"_s, {u"-v"_s}, output));
    EXPECT_FALSE(output.isEmpty());
}

#ifndef Q_OS_WIN
// Shell scripts and /proc: Linux only (the Windows suite has its own).
using ProcessWatch::goneWithin;
using ProcessWatch::noProcessNamesWithin;

// A tool that never ends by itself: it starts a child that waits until
// this test's process ends (tail --pid; away from the tool's output,
// whose closing would end it), writes the child's pid to <tool>.child,
// and waits for it. Both name the tool's path.
QString hangingTool(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(u"hanging-tool"_s);
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    script.write(u"#!/bin/sh\ntail --pid=%1 -f \"$0\" >/dev/null &\n"
                 u"echo $! > \"$0.child.new\" && mv \"$0.child.new\" \"$0.child\"\nwait\n"_s
                     .arg(QCoreApplication::applicationPid())
                     .toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// A tool that hangs is ended at its deadline, with whatever it started;
// a tool that ends in time is not overdue.
TEST(RunTool, EndsAToolPastItsDeadlineWithAllItStarted)
{
    const QTemporaryDir dir;
    const QString tool = hangingTool(dir);
    const ToolOutcome hung = RunTool(tool, {}, QProcessEnvironment::systemEnvironment(), 1s);
    EXPECT_TRUE(hung.started);
    EXPECT_FALSE(hung.succeeded);
    EXPECT_TRUE(hung.overdue);
    EXPECT_EQ(hung.deadline, 1s);
    EXPECT_TRUE(noProcessNamesWithin(tool)) << "the tool or its child outlived the deadline";

    const ToolOutcome quick
        = RunTool(u"sh"_s, {u"-c"_s, u"echo done"_s}, QProcessEnvironment::systemEnvironment(), 60s);
    EXPECT_TRUE(quick.succeeded);
    EXPECT_FALSE(quick.overdue);
    EXPECT_EQ(quick.output, u"done\r\n"_s);
}

// Stopped once its child runs (the child's pid told): the tool and the
// child are ended both.
TEST(RunTool, EndsWhatAToolStartedWhenStopped)
{
    const QTemporaryDir dir;
    const QString tool = hangingTool(dir);
    const QString childFile = tool + u".child"_s;
    StopRequest stop;
    const DirectoryWatch childTold(
        dir.path(), [&] { return QFileInfo::exists(childFile); }, [&] { stop.request(); }, 60s);
    const ToolOutcome stopped = RunTool(tool, {}, QProcessEnvironment::systemEnvironment(), NoToolDeadline, &stop);
    EXPECT_TRUE(stopped.started);
    EXPECT_FALSE(stopped.succeeded);
    EXPECT_FALSE(stopped.overdue);
    QFile child(childFile);
    ASSERT_TRUE(child.open(QIODevice::ReadOnly)) << "the tool never told its child";
    const QString childPid = QString::fromLatin1(child.readAll().trimmed());
    ASSERT_FALSE(childPid.isEmpty());
    EXPECT_TRUE(goneWithin(childPid)) << "child " << childPid.toStdString() << " outlived the tool";
    EXPECT_TRUE(noProcessNamesWithin(tool));
}

#endif

} // namespace
