#include "AnsiCodePage.h"
#include "Exception.h"
#include "HostDirectory.h"
#include "IniFile.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(IniFile, ReadsTheHostFileInItsCodePageAndUtf8Alike)
{
    const HostDirectory dir;
    dir.copyFixture(u"host/System.ini"_s, u"gbk.ini"_s);
    dir.writeUtf8(u"utf8.ini"_s, u"[DataBase]\nFile=D:\\翎舟超市管理系统\\Data\\SHOP.FDB\n"_s);
    dir.writeBytes(u"bom.ini"_s, "\xEF\xBB\xBF[DataBase]\nFile=D:\\\xE7\xBF\x8E.FDB\n");

    EXPECT_EQ(IniFile(dir.filePath(u"gbk.ini"_s)).readString(u"DataBase"_s, u"File"_s),
              u"D:\\翎舟超市管理系统\\Data\\SHOP.FDB"_s);
    EXPECT_EQ(IniFile(dir.filePath(u"utf8.ini"_s)).readString(u"database"_s, u"file"_s),
              u"D:\\翎舟超市管理系统\\Data\\SHOP.FDB"_s);
    EXPECT_EQ(IniFile(dir.filePath(u"bom.ini"_s)).readString(u"DataBase"_s, u"File"_s), u"D:\\翎.FDB"_s);
}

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
    EXPECT_TRUE(ini.valueExists(u"s"_s, u"empty"_s));
    EXPECT_FALSE(ini.valueExists(u"S"_s, u"Missing"_s));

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

TEST(IniFile, RewritesAHostFileAsUtf8KeepingItsText)
{
    const HostDirectory dir;
    dir.copyFixture(u"host/System.ini"_s, u"System.ini"_s);
    const IniFile ini(dir.filePath(u"System.ini"_s));
    ini.writeString(u"DataBase"_s, u"File"_s, u"E:\\新库\\SHOP.FDB"_s);
    EXPECT_EQ(ini.readString(u"DataBase"_s, u"File"_s), u"E:\\新库\\SHOP.FDB"_s);
    EXPECT_EQ(ini.readString(u"DataSnap"_s, u"UserName"_s), u"ds用户"_s);
    EXPECT_TRUE(dir.read(u"System.ini"_s).contains("\r\n[DataSnap]\r\n"));
    EXPECT_TRUE(QString::fromUtf8(dir.read(u"System.ini"_s)).contains(u"; 翎舟超市管理系统 系统配置\r\n"_s));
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
