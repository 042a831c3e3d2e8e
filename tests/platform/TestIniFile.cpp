#include "common/AnsiCodePage.h"
#include "common/Exception.h"
#include "platform/IniFile.h"

#include "support/HostDirectory.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The owner's, group's and others' bits, not what the current user may do.
QFile::Permissions modeOf(const QString &path)
{
    const QFile::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
        | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    return QFileInfo(path).permissions() & all;
}

TEST(IniFile, ReadsTheHostFileInItsCodePageAndAMarkedFileAsUtf8)
{
    const HostDirectory dir;
    dir.copyFixture(u"host/System.ini"_s, u"gbk.ini"_s);
    dir.writeBytes(u"bom.ini"_s, "\xEF\xBB\xBF[DataBase]\nFile=D:\\\xE7\xBF\x8E.FDB\n");

    EXPECT_EQ(IniFile(dir.filePath(u"gbk.ini"_s)).readString(u"database"_s, u"file"_s),
              u"D:\\翎舟超市管理系统\\Data\\SHOP.FDB"_s);
    EXPECT_EQ(IniFile(dir.filePath(u"bom.ini"_s)).readString(u"DataBase"_s, u"File"_s), u"D:\\翎.FDB"_s);
}

// 930 of the 6 763 GB2312 characters have GBK bytes that are valid UTF-8
// as well, alone or in pairs (系统 is CF B5 CD B3, "ϵͳ" in UTF-8). A file
// made of them and ASCII can only be told by the rule, never by its bytes.
class IniCodePageCollision : public ::testing::TestWithParam<QString>
{
};

TEST_P(IniCodePageCollision, ReadsGbkTextThatIsValidUtf8AsGbk)
{
    const HostDirectory dir;
    const QString location = u"/srv/"_s + GetParam() + u"/DB.FDB"_s;
    dir.writeAnsi(u"System.ini"_s, u"[DataBase]\r\nFile="_s + location + u"\r\n"_s);
    const QByteArray bytes = dir.read(u"System.ini"_s);
    ASSERT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes) << "not a collision";

    EXPECT_EQ(IniFile(dir.filePath(u"System.ini"_s)).readString(u"DataBase"_s, u"File"_s), location);
}

INSTANTIATE_TEST_SUITE_P(Gb2312, IniCodePageCollision,
                         ::testing::Values(u"系统"_s, u"陆路"_s, u"毛驴"_s, u"煤炉"_s, u"隆卢芦庐"_s, u"茅庐/系统"_s));

TEST(IniFile, GivesDefaultsForWhatIsMissingOrUnreadable)
{
    const HostDirectory dir;
    dir.writeUtf8(u"a.ini"_s, u"[S]\nNumber=12\nWord=twelve\nSpaced= 7 \nEmpty=\n"_s);
    const IniFile ini(dir.filePath(u"a.ini"_s));
    EXPECT_EQ(IniFile(dir.filePath(u"missing.ini"_s)).readString(u"S"_s, u"K"_s, u"def"_s), u"def"_s);
    EXPECT_EQ(ini.readInteger(u"S"_s, u"Number"_s, 5), 12);
    EXPECT_EQ(ini.readInteger(u"S"_s, u"Spaced"_s, 5), 7);
    for (const QString &key : {u"Word"_s, u"Empty"_s, u"Missing"_s})
        EXPECT_EQ(ini.readInteger(u"S"_s, key, 5), 5) << key.toStdString();
    // Sections and keys are found whatever their case.
    EXPECT_EQ(ini.readString(u"s"_s, u"word"_s, u"def"_s), u"twelve"_s);

    // A directory where the file should be cannot be read at all.
    dir.writeUtf8(u"dir.ini/x"_s, u"x"_s);
    EXPECT_EQ(IniFile(dir.filePath(u"dir.ini"_s)).readString(u"S"_s, u"K"_s, u"def"_s), u"def"_s);
}

TEST(IniFile, ReadingNeverChangesTheFile)
{
    const HostDirectory dir;
    dir.copyFixture(u"host/System.ini"_s, u"System.ini"_s);
    const QByteArray before = dir.read(u"System.ini"_s);
    const IniFile ini(dir.filePath(u"System.ini"_s));
    ini.readString(u"DataBase"_s, u"File"_s);
    ini.readInteger(u"DataBase"_s, u"Type"_s, 0);
    ini.readString(u"NoSection"_s, u"NoKey"_s);
    EXPECT_EQ(dir.read(u"System.ini"_s), before);
    EXPECT_FALSE(dir.exists(u"missing.ini"_s));
    IniFile(dir.filePath(u"missing.ini"_s)).readString(u"S"_s, u"K"_s);
    EXPECT_FALSE(dir.exists(u"missing.ini"_s));
}

TEST(IniFile, FirstWriteCreatesTheFileWithThatSectionOnly)
{
    const HostDirectory dir;
    IniFile(dir.filePath(u"zlkw.ini"_s)).writeInteger(u"GBAK"_s, u"IsCheckDB"_s, 0);
    EXPECT_EQ(dir.read(u"zlkw.ini"_s), "[GBAK]\nIsCheckDB=0\n");
}

TEST(IniFile, RewritesAHostFileInItsCodePageKeepingItsText)
{
    const HostDirectory dir;
    dir.copyFixture(u"host/System.ini"_s, u"System.ini"_s);
    const IniFile ini(dir.filePath(u"System.ini"_s));
    ini.writeString(u"DataBase"_s, u"File"_s, u"E:\\新库\\SHOP.FDB"_s);
    EXPECT_EQ(ini.readString(u"DataBase"_s, u"File"_s), u"E:\\新库\\SHOP.FDB"_s);
    EXPECT_EQ(ini.readString(u"DataSnap"_s, u"UserName"_s), u"ds用户"_s);
    const QByteArray bytes = dir.read(u"System.ini"_s);
    EXPECT_TRUE(bytes.contains("\r\n[DataSnap]\r\n"));
    EXPECT_TRUE(bytes.startsWith(AnsiCodePage::fromUnicode(u"; 翎舟超市管理系统 系统配置\r\n"_s)));
    EXPECT_TRUE(bytes.contains(AnsiCodePage::fromUnicode(u"File=E:\\新库\\SHOP.FDB\r\n"_s)));
}

// A value the code page cannot hold turns the whole file into UTF-8 with a
// byte-order mark, so that neither it nor the text already there is lost;
// a marked file stays marked.
TEST(IniFile, WritesUtf8WithAMarkOnlyWhenTheCodePageCannotHoldAValue)
{
    const HostDirectory dir;
    dir.writeAnsi(u"zlkw.ini"_s, u"[LOGIN]\r\nLoginName=系统管理员\r\n"_s);
    const IniFile ini(dir.filePath(u"zlkw.ini"_s));
    ini.writeString(u"GBAK"_s, u"GbakTime"_s, u"08:30:00"_s);
    EXPECT_EQ(dir.read(u"zlkw.ini"_s),
              AnsiCodePage::fromUnicode(u"[LOGIN]\r\nLoginName=系统管理员\r\n[GBAK]\r\nGbakTime=08:30:00\r\n"_s));

    ini.writeString(u"LOGIN"_s, u"LoginName"_s, u"김철수"_s);
    const QByteArray bytes = dir.read(u"zlkw.ini"_s);
    EXPECT_EQ(bytes, "\xEF\xBB\xBF" + u"[LOGIN]\r\nLoginName=김철수\r\n[GBAK]\r\nGbakTime=08:30:00\r\n"_s.toUtf8());

    ini.writeString(u"LOGIN"_s, u"LoginName"_s, u"系统"_s);
    EXPECT_TRUE(dir.read(u"zlkw.ini"_s).startsWith("\xEF\xBB\xBF[LOGIN]\r\nLoginName=\xE7\xB3\xBB"));
    EXPECT_EQ(ini.readString(u"LOGIN"_s, u"LoginName"_s), u"系统"_s);
    EXPECT_EQ(ini.readString(u"GBAK"_s, u"GbakTime"_s), u"08:30:00"_s);
}

// The login's cipher text deciphers under a published key: a settings file
// the program makes is its owner's alone, and one the shop made keeps the
// mode the shop gave it.
TEST(IniFile, MakesNewFilesForItsOwnerOnlyAndKeepsAnExistingFilesMode)
{
    const HostDirectory dir;
    const QString made = dir.filePath(u"zlkw.ini"_s);
    IniFile(made).writeString(u"LOGIN"_s, u"LogoinPassword"_s, u"0A1B"_s);
    EXPECT_EQ(modeOf(made), QFile::ReadOwner | QFile::WriteOwner);
    IniFile(made).writeString(u"LOGIN"_s, u"LoginName"_s, u"demo"_s);
    EXPECT_EQ(modeOf(made), QFile::ReadOwner | QFile::WriteOwner);

    const QString shared = dir.filePath(u"SMSSetup.ini"_s);
    dir.writeAnsi(u"SMSSetup.ini"_s, u"[SMS]\r\n"_s);
    const auto readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    QFile::setPermissions(shared, readable);
    IniFile(shared).writeString(u"SMS"_s, u"AWokeMsg"_s, u"!"_s);
    EXPECT_EQ(modeOf(shared), readable);
}

TEST(IniFile, RefusesToWriteAReadOnlyFileAndLeavesItAlone)
{
    const HostDirectory dir;
    dir.writeUtf8(u"zlkw.ini"_s, u"[LOGIN]\nLoginName=a\n"_s);
    const QString path = dir.filePath(u"zlkw.ini"_s);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    try {
        IniFile(path).writeString(u"LOGIN"_s, u"LoginName"_s, u"b"_s);
        FAIL() << "a read-only file was written";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), u"Unable to write to "_s + path);
    }
    EXPECT_EQ(dir.read(u"zlkw.ini"_s), "[LOGIN]\nLoginName=a\n");
}

TEST(IniFile, ReportsAFileThatCannotBeCreated)
{
    const HostDirectory dir;
    const QString path = dir.filePath(u"no/such/dir/zlkw.ini"_s);
    EXPECT_THROW(IniFile(path).writeString(u"S"_s, u"K"_s, u"v"_s), Exception);
    EXPECT_FALSE(QFileInfo::exists(path));
}

} // namespace
