#include "common/Exception.h"

#include "settings/TAppInfo.h"

#include "support/HostDirectory.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(AppInfo, KnowsWhereItsFilesAre)
{
    const HostDirectory dir;
    // The upper-case file has to exist first: SystemFile() gives back the name found on disk,
    // while ClientFile() names a file that is not there yet.
    dir.writeUtf8(u"SYSTEM.INI"_s, QString());
    const TAppInfo info(dir.programFile());
    EXPECT_EQ(info.AppPath(), dir.path());
    EXPECT_EQ(info.AppName(), u"zlkw"_s);
    EXPECT_EQ(info.SystemFile(), dir.filePath(u"SYSTEM.INI"_s)) << "one file whatever the case of its name";
    EXPECT_EQ(info.ClientFile(), dir.filePath(u"zlkw.ini"_s));
}

TEST(AppInfo, ReadsDefaultsWithoutAnyFile)
{
    const HostDirectory dir;
    const TAppInfo info(dir.programFile());
    EXPECT_EQ(info.GbakTime(), QString());
    EXPECT_EQ(info.LoginName(), QString());
    EXPECT_EQ(info.LogoinPassword(), QString());
    EXPECT_FALSE(info.IsAutoStart());
    EXPECT_FALSE(info.IsCheckDB());
    EXPECT_EQ(info.DataBaseConnectionType(), u"fb"_s);
    EXPECT_EQ(info.LifeCycle(), u"Session"_s);
    EXPECT_EQ(info.DefaultSavePath(), QString());
    EXPECT_EQ(info.AWokeMsg(), u"!"_s);
    EXPECT_EQ(info.AWokeLastSendDate(), QString());
    EXPECT_EQ(info.AWokeSendTime(), u"11:00:00"_s);
    EXPECT_EQ(info.CipherKey(), u"quilt"_s);
    EXPECT_EQ(info.AnsiCodePageName(), u"GBK"_s);
    EXPECT_EQ(info.FirebirdDefaultPassword(), u"masterkey"_s);
    // Reading must not create the file as a side effect.
    EXPECT_FALSE(dir.exists(u"zlkw.ini"_s));
}

TEST(AppInfo, TakesOnlyTheValueOneAsTrue)
{
    const HostDirectory dir;
    const TAppInfo info(dir.programFile());
    struct Case
    {
        QString stored;
        bool expected;
    };
    // Blanks around the value are dropped before the comparison, and other numbers count as false,
    // so neither 2 nor -1 turns a flag on.
    for (const Case &c : {Case{u"1"_s, true}, Case{u" 1 "_s, true}, Case{u"2"_s, false}, Case{u"yes"_s, false},
                          Case{QString(), false}, Case{u"0"_s, false}, Case{u"-1"_s, false}}) {
        dir.writeUtf8(u"zlkw.ini"_s, u"[GBAK]\nIsAutoStart="_s + c.stored + u"\nIsCheckDB="_s + c.stored + u"\n"_s);
        EXPECT_EQ(info.IsAutoStart(), c.expected) << c.stored.toStdString();
        EXPECT_EQ(info.IsCheckDB(), c.expected) << c.stored.toStdString();
    }
}

TEST(AppInfo, WritesFlagsAsOneAndZero)
{
    const HostDirectory dir;
    const TAppInfo info(dir.programFile());
    info.setIsCheckDB(true);
    info.setIsAutoStart(true);
    info.setIsCheckDB(false);
    // The second setIsCheckDB replaces the first value in place, so the key stays ahead of
    // IsAutoStart and appears once.
    EXPECT_EQ(dir.read(u"zlkw.ini"_s), "[GBAK]\nIsCheckDB=0\nIsAutoStart=1\n");
}

// The login's cipher text deciphers under a published key: a settings file
// others could read is the owner's alone once the client writes it.
TEST(AppInfo, LeavesTheSettingsReadableByTheirOwnerOnly)
{
    const HostDirectory dir;
    dir.writeAnsi(u"zlkw.ini"_s, u"[LOGIN]\r\nLoginName=demo\r\n"_s);
    const QString settings = dir.filePath(u"zlkw.ini"_s);
    QFile::setPermissions(
        settings, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther);
    TAppInfo(dir.programFile()).setLogoinPassword(u"F3E572D145B83CB1480825DD1BD5F857"_s);
    EXPECT_EQ(QFile::permissions(settings) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner);
}

TEST(AppInfo, KeepsAChineseLoginExactly)
{
    const HostDirectory dir;
    const TAppInfo info(dir.programFile());
    info.setLoginName(u"翎舟超市 王小明"_s);
    info.setLogoinPassword(u"F3E572D145B83CB1480825DD1BD5F857"_s);
    EXPECT_EQ(info.LoginName(), u"翎舟超市 王小明"_s);
    EXPECT_EQ(info.LogoinPassword(), u"F3E572D145B83CB1480825DD1BD5F857"_s);
    EXPECT_EQ(TAppInfo(dir.programFile()).LoginName(), u"翎舟超市 王小明"_s) << "nothing cached";
}

TEST(AppInfo, ReadsAHandWrittenClientFile)
{
    const HostDirectory dir;
    // Section names differ in case from those the client writes, one value is quoted, and blanks
    // surround the equals signs and end a line; the getters have to see through all this.
    dir.writeAnsi(u"zlkw.ini"_s, u"[gbak]\r\ngbaktime = \"08:30:00\"\r\n[Login]\r\nLoginName = 张三 \r\n"_s);
    const TAppInfo info(dir.programFile());
    EXPECT_EQ(info.GbakTime(), u"08:30:00"_s);
    EXPECT_EQ(info.LoginName(), u"张三"_s);
}

TEST(AppInfo, NormalisesTheLifeCycle)
{
    const HostDirectory dir;
    const TAppInfo info(dir.programFile());
    struct Case
    {
        QString stored;
        QString expected;
    };
    // The match is exact, case included: "server" is as unknown as "Other", and both fall back to
    // Session.
    for (const Case &c :
         {Case{u"Server"_s, u"Server"_s}, Case{u"server"_s, u"Session"_s}, Case{u"Invocation"_s, u"Invocation"_s},
          Case{u"Session"_s, u"Session"_s}, Case{u"Other"_s, u"Session"_s}}) {
        dir.writeUtf8(u"System.ini"_s, u"[DataBase]\nLifeCycle="_s + c.stored + u"\n"_s);
        EXPECT_EQ(info.LifeCycle(), c.expected) << c.stored.toStdString();
    }
}

TEST(AppInfo, ReadsTheHostKeysFromTheGbkFile)
{
    const HostDirectory dir;
    // The save path holds Chinese text, so it comes out right only if the file is decoded as GBK.
    dir.copyFixture(u"host/System.ini"_s, u"System.ini"_s);
    const TAppInfo info(dir.programFile());
    EXPECT_EQ(info.DataBaseConnectionType(), u"fb"_s);
    EXPECT_EQ(info.LifeCycle(), u"Invocation"_s);
    EXPECT_EQ(info.DefaultSavePath(), u"D:\\备份"_s);
}

TEST(AppInfo, KeepsTheReminderSettings)
{
    const HostDirectory dir;
    const TAppInfo info(dir.programFile());
    info.setAWokeMsg(u"请备份"_s);
    info.setAWokeLastSendDate(u"2026-12-01"_s);
    info.setAWokeSendTime(u"10:00:00"_s);
    EXPECT_EQ(info.AWokeMsg(), u"请备份"_s);
    EXPECT_EQ(info.AWokeLastSendDate(), u"2026-12-01"_s);
    EXPECT_EQ(info.AWokeSendTime(), u"10:00:00"_s);
    EXPECT_TRUE(dir.exists(u"SMSSetup.ini"_s));
    EXPECT_FALSE(dir.exists(u"zlkw.ini"_s));
}

TEST(AppInfo, LetsAFailedWriteReachTheCaller)
{
    const HostDirectory dir;
    dir.writeUtf8(u"zlkw.ini"_s, u"[LOGIN]\nLoginName=a\n"_s);
    // The write has to fail without harming the stored content, so the old name is still readable
    // afterwards.
    QFile::setPermissions(dir.filePath(u"zlkw.ini"_s), QFile::ReadOwner);
    EXPECT_THROW(TAppInfo(dir.programFile()).setLoginName(u"b"_s), Exception);
    EXPECT_EQ(TAppInfo(dir.programFile()).LoginName(), u"a"_s);
}

// Each tool its own pair of keys; a key left out keeps its built-in value.
TEST(AppInfo, ReadsTheToolDeadlines)
{
    using namespace std::chrono_literals;
    const HostDirectory dir;
    const TAppInfo info(dir.programFile());
    const auto same = [](const ToolDeadline &a, const ToolDeadline &b) {
        return a.floor == b.floor && a.perGigabyte == b.perGigabyte;
    };
    EXPECT_TRUE(same(info.NbackupDeadline(), ToolDeadline{2min, 1min}));
    EXPECT_TRUE(same(info.GfixDeadline(), ToolDeadline{10min, 10min}));
    EXPECT_TRUE(same(info.GbakDeadline(), ToolDeadline{10min, 10min}));
    EXPECT_TRUE(same(info.RestoreDeadline(), ToolDeadline{10min, 30min}));

    dir.writeUtf8(u"zlkw.ini"_s,
                  u"[Firebird]\nNbackupDeadline=5000\nNbackupDeadlinePerGB=0\nGfixDeadline=1000\n"
                  u"GbakDeadlinePerGB=2000\nRestoreDeadline=3000\nRestoreDeadlinePerGB=4000\n"_s);
    EXPECT_TRUE(same(info.NbackupDeadline(), ToolDeadline{5s, 0ms}));
    EXPECT_TRUE(same(info.GfixDeadline(), ToolDeadline{1s, 10min}));
    EXPECT_TRUE(same(info.GbakDeadline(), ToolDeadline{10min, 2s}));
    EXPECT_TRUE(same(info.RestoreDeadline(), ToolDeadline{3s, 4s}));
}

// The floor plus the time per GB (2^30 bytes) of the database, rounded
// up to whole seconds, never below one second.
TEST(ToolDeadline, GrowsWithTheDatabase)
{
    using namespace std::chrono_literals;
    constexpr qint64 Gigabyte = 1024LL * 1024 * 1024;
    const struct
    {
        ToolDeadline deadline;
        qint64 bytes;
        std::chrono::milliseconds expected;
    } cases[] = {
        {{10min, 10min}, 0, 10min}, {{10min, 10min}, Gigabyte, 20min},    {{10min, 10min}, 3 * Gigabyte / 2, 25min},
        {{10min, 10min}, 1, 601s},  {{2min, 1min}, 40 * Gigabyte, 42min}, {{1500ms, 0ms}, Gigabyte, 2s},
        {{0ms, 0ms}, Gigabyte, 1s}, {{-5s, -1min}, Gigabyte, 1s},         {{10min, 10min}, -1, 10min},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.deadline.forSize(c.bytes), c.expected)
            << c.deadline.floor.count() << " ms + " << c.deadline.perGigabyte.count() << " ms/GB, " << c.bytes;
    }
}

TEST(AppInfo, GivesTheProgramVersion)
{
    const HostDirectory dir;
    QString version = u"stale"_s;
    EXPECT_TRUE(TAppInfo(dir.programFile()).GetVersion(version));
    EXPECT_EQ(version, u"3.0.0.18"_s);
}

} // namespace
