/*
 * Reads and writes the settings of one program directory through TQivAppInfo and compares the
 * results with known values. Some tests work on a copied host file, others on a short System.ini
 * of their own or on none. A test may rewrite the file after the object exists and expect new
 * values from that object. Database locations differ: they stay empty until a SetDataBaseFileName
 * call resolves them, and instances share the result.
 */
#include "common/Exception.h"

#include "settings/TQivAppInfo.h"

#include "support/HostDirectory.h"
#include "support/RecordingMessageBox.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The fixture is GBK with CRLF line ends, as the host writes it; its cipher
// texts are listed in tests/fixtures/README.md.
class QivAppInfoOnHostFile : public ::testing::Test
{
protected:
    void SetUp() override { dir.copyFixture(u"host/System.ini"_s, u"System.ini"_s); }

    // The members are built before SetUp copies System.ini, so info cannot need the file at
    // construction. dir comes first because info's initializer uses it.
    HostDirectory dir;
    TQivAppInfo info{dir.programFile()};
};

TEST_F(QivAppInfoOnHostFile, DeciphersTheEncipheredKeys)
{
    EXPECT_EQ(info.DBUserName(), u"SYSDBA"_s);
    EXPECT_EQ(info.DBPassword(), u"店长密码"_s);
    EXPECT_EQ(info.ShopID(), u"门店001"_s);
    EXPECT_EQ(info.ClientID(), u"客户甲"_s);
    // Starting from "stale" shows that the call overwrites all four arguments.
    QString dbs = u"stale"_s, user = u"stale"_s, pwd = u"stale"_s, server = u"stale"_s;
    info.GetTransferDataBaseInfo(dbs, user, pwd, server);
    EXPECT_EQ(dbs, u"zlkw_transfer"_s);
    EXPECT_EQ(user, u"sa"_s);
    EXPECT_EQ(pwd, u"转接密码"_s);
    EXPECT_EQ(server, u"10.0.0.5"_s);
}

TEST_F(QivAppInfoOnHostFile, ReturnsDataSnapValuesAsStored)
{
    EXPECT_EQ(info.DSUserName(), u"ds用户"_s);
    EXPECT_EQ(info.DSPassword(), u"12CC8AA6F658B0A7"_s);
}

TEST_F(QivAppInfoOnHostFile, ReadsPlainKeysWithTheirDefaults)
{
    EXPECT_EQ(info.DataBaseType(), 0);
    EXPECT_EQ(info.AutoBakDataBase(), 1);
    EXPECT_EQ(info.BakPath(), u"Bak"_s);
    EXPECT_EQ(info.BakPath1(), QString());
    EXPECT_EQ(info.AutoUpdate(), 0);
    EXPECT_EQ(info.MDIStyle(), 2);
    EXPECT_EQ(info.GetAutoUpLoadTime(), u"23:00:00"_s);
    // Each new value differs from the one read above (2 to 1, 0 to 1, 1 to 0), so a getter that
    // kept giving the old value would fail.
    info.setMDIStyle(1);
    info.setAutoUpdate(1);
    info.setAutoBakDataBase(0);
    EXPECT_EQ(info.MDIStyle(), 1);
    EXPECT_EQ(info.AutoUpdate(), 1);
    EXPECT_EQ(info.AutoBakDataBase(), 0);
}

TEST_F(QivAppInfoOnHostFile, SharesTheResolvedLocationsBetweenInstances)
{
    const TQivAppInfo other(dir.programFile());
    EXPECT_EQ(info.DataBaseFile(), QString());
    EXPECT_EQ(other.DataBaseFile(), QString());
    RecordingMessageBox dialogs;
    // Each location is resolved through one instance and read through the other, so sharing is
    // checked in both directions.
    other.SetDataBaseFileName(false, dialogs);
    info.SetHQDataBaseFileName(dialogs);
    EXPECT_EQ(info.DataBaseFile(), u"D:\\翎舟超市管理系统\\Data\\SHOP.FDB"_s);
    EXPECT_EQ(other.HQDataBaseFile(), u"192.168.0.8:D:\\总部\\HQ.FDB"_s);
}

TEST_F(QivAppInfoOnHostFile, WritesTheLocationToTheFileButKeepsTheResolvedOne)
{
    RecordingMessageBox dialogs;
    info.SetDataBaseFileName(false, dialogs);
    info.setDataBaseFile(u"E:\\SHOP.FDB"_s);
    // The setter changes the file alone; DataBaseFile gives the new path after the next
    // SetDataBaseFileName.
    EXPECT_EQ(info.DataBaseFile(), u"D:\\翎舟超市管理系统\\Data\\SHOP.FDB"_s);
    info.SetDataBaseFileName(false, dialogs);
    EXPECT_EQ(info.DataBaseFile(), u"E:\\SHOP.FDB"_s);
}

// Without publishing, the modes that hold the database locally give File
// and ask nobody anything.
TEST(QivAppInfo, ResolvesTheLocalModesToFile)
{
    const HostDirectory dir;
    const TQivAppInfo info(dir.programFile());
    RecordingMessageBox dialogs;
    for (const QString &type : {u""_s, u"0"_s, u"2"_s, u"3"_s, u"7"_s}) {
        // File1=x would show up in the result if a mode took the wrong key. An empty Type and the
        // number 7 behave like 0.
        dir.writeUtf8(u"System.ini"_s, u"[DataBase]\nType="_s + type + u"\nFile=data\\SHOP.FDB\nFile1=x\n"_s);
        QString message = u"stale"_s;
        info.SetDataBaseFileNameNoMsgbox(false, dialogs, message);
        EXPECT_EQ(info.DataBaseFile(), u"data\\SHOP.FDB"_s) << type.toStdString();
        EXPECT_EQ(message, QString());
        EXPECT_TRUE(dialogs.shown().empty());
        EXPECT_TRUE(dialogs.inputs().empty());
    }
}

TEST(QivAppInfo, FallsBackWhereTheHostValueIsMissingOrBroken)
{
    const HostDirectory dir;
    const TQivAppInfo info(dir.programFile());
    EXPECT_EQ(info.DBUserName(), u"SYSDBA"_s);
    EXPECT_EQ(info.DBPassword(), u"masterkey"_s);

    dir.writeUtf8(u"System.ini"_s, u"[DataBase]\nUserName=\nPassword=ZZ\n[Client]\nID=not hex\n[Shop]\nID=QQ\n"_s);
    EXPECT_EQ(info.DBUserName(), u"SYSDBA"_s) << "empty";
    EXPECT_EQ(info.DBPassword(), u"masterkey"_s) << "not hex";
    EXPECT_EQ(info.ClientID(), QString());
    EXPECT_THROW(info.ShopID(), Exception) << "ShopID lets the cipher's error through";

    // Present and deciphering to nothing: an odd last character is ignored.
    dir.writeUtf8(u"System.ini"_s, u"[DataBase]\nUserName=A\n"_s);
    // The empty UserName above gives SYSDBA, but a lone "A", half a hex byte, counts as present
    // and so gives an empty name instead of the default.
    EXPECT_EQ(info.DBUserName(), QString());
}

TEST(QivAppInfo, TakesTheFactoryPasswordFromTheClientSettings)
{
    const HostDirectory dir;
    dir.writeUtf8(u"zlkw.ini"_s, u"[Firebird]\nDefaultPassword=changed\n"_s);
    // No System.ini is written here, so the password falls back, and DefaultPassword in zlkw.ini
    // replaces masterkey.
    EXPECT_EQ(TQivAppInfo(dir.programFile()).DBPassword(), u"changed"_s);
}

} // namespace
