// The web side through Qt Network on Windows, against the Linux stand-in's
// web side that scripts/windows-test starts: the address service's
// publishing (Type 2) and lookup (Type 1) of a database's location, and
// the update check with its download, whose size and SHA-256 are checked.
#include "settings/TDataBaseFile.h"

#include "app/update/AutoUpgrader.h"

#include "support/FakeProgramControl.h"
#include "support/HostDirectory.h"
#include "support/RecordingMessageBox.h"
#include "support/TransferDataBase.h"
#include "windows/LinuxStandin.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

void write(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << fileName.toStdString();
    file.write(bytes);
}

QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// The account "web" of the stand-in (password demo123) publishes where its
// database is, and a shop of Type 1 finds it there: the address the
// service saw, then the published path.
TEST(WineWebSide, PublishesAndFindsTheDatabaseThroughTheAddressService)
{
    ASSERT_FALSE(LinuxStandin::httpBase().isEmpty()) << "no stand-in: run through scripts/windows-test";
    HostDirectory dir;
    dir.writeAnsi(u"zlkw.ini"_s, u"[Vendor]\r\nWebSite=www.vendor.example:80\r\nAddressTimeout=10000\r\n"_s);
    const auto host = [&dir](const QString &type, const QString &file1) {
        dir.writeAnsi(u"System.ini"_s,
                      u"[DataBase]\r\nType="_s + type + u"\r\nFile=D:\\翎舟\\SHOP.FDB\r\nFile1="_s + file1
                          + u"\r\nID="_s + TransferDataBase::enciphered(u"web"_s) + u"\r\nPWD="_s
                          + TransferDataBase::enciphered(u"demo123"_s) + u"\r\nPath="_s
                          + TransferDataBase::enciphered(LinuxStandin::httpBase()) + u"\r\n"_s);
    };
    RecordingMessageBox dialogs;
    const TDataBaseFile resolver(dir.programFile(), dialogs);
    const QString hostFile = dir.filePath(u"System.ini"_s);

    host(u"2"_s, u"D:\\翎舟超市管理系统\\Data\\SHOP.FDB"_s);
    EXPECT_EQ(resolver.GetDataBaseFileName(hostFile, u"DataBase"_s, true), u"D:\\翎舟\\SHOP.FDB"_s);
    host(u"1"_s, QString());
    EXPECT_EQ(resolver.GetDataBaseFileName(hostFile, u"DataBase"_s, false),
              u"127.0.0.1:D:\\翎舟超市管理系统\\Data\\SHOP.FDB"_s);
    QString message = u"stale"_s;
    EXPECT_EQ(resolver.GetLocalInternetIPNoMsgbox(hostFile, u"DataBase"_s, message), u"127.0.0.1"_s);
    EXPECT_EQ(message, QString());
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_TRUE(dialogs.inputs().empty());
}

// The update check reads an information file from the stand-in's /down/,
// downloads the program it names, and puts it in place only when its size
// and SHA-256 are the pinned ones.
TEST(WineWebSide, DownloadsAVerifiedUpdateAndRefusesAChangedOne)
{
    ASSERT_FALSE(LinuxStandin::httpBase().isEmpty()) << "no stand-in: run through scripts/windows-test";
    const QByteArray oldProgram = "MZ the old program";
    const QByteArray newProgram = QByteArray("MZ the new program ").repeated(20000);
    const QByteArray sha256 = QCryptographicHash::hash(newProgram, QCryptographicHash::Sha256);
    const QString down = LinuxStandin::downloadDirectory();
    write(down + u"/zlkw-wine.inf"_s,
          "[Update]\r\nVersion=3.0.1\r\nFile=zlkw-wine-3.0.1.exe\r\nSize=" + QByteArray::number(newProgram.size())
              + "\r\nSha256=" + sha256.toHex() + "\r\nNotes=修复了上传\r\n");
    const struct
    {
        const char *what;
        QByteArray served;
        bool upgraded;
    } cases[] = {
        {"changed on the way", QByteArray(newProgram).replace("new", "bad"), false},
        {"as published", newProgram, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write(down + u"/zlkw-wine-3.0.1.exe"_s, c.served);
        HostDirectory dir;
        write(dir.programFile(), oldProgram);
        RecordingMessageBox messages;
        messages.setNextAnswer(true);
        FakeProgramControl program;
        const AutoUpgrader::Outcome outcome
            = AutoUpgrader(messages, program,
                           {QUrl(LinuxStandin::httpBase() + u"/down/zlkw-wine.inf"_s), u"3.0.0.18"_s, sha256, 10s, 10s,
                            20s, 60s, dir.programFile(), 5s})
                  .CheckForUpdate();
        ASSERT_FALSE(messages.texts().isEmpty());
        EXPECT_EQ(messages.texts()[0], u"发现新版本 3.0.1（当前版本 3.0.0.18）。\r修复了上传\r是否现在升级？"_s);
        if (c.upgraded) {
            EXPECT_EQ(outcome, AutoUpgrader::Outcome::Upgraded);
            EXPECT_EQ(readAll(dir.programFile()), newProgram);
            EXPECT_EQ(readAll(AutoUpgrader::BackupFileOf(dir.programFile())), oldProgram);
            EXPECT_EQ(program.handOvers, 1);
        } else {
            EXPECT_EQ(outcome, AutoUpgrader::Outcome::Failed);
            EXPECT_EQ(messages.texts().value(1), AutoUpgrader::VerificationFailedText);
            EXPECT_EQ(readAll(dir.programFile()), oldProgram);
            EXPECT_FALSE(QFile::exists(AutoUpgrader::NewFileOf(dir.programFile())));
            EXPECT_EQ(program.handOvers, 0);
        }
    }
}

} // namespace
