// The Windows side of the platform layer, on Wine's own kernel, registry
// and code pages.
#include "AnsiCodePage.h"
#include "AutoStartEntry.h"
#include "Exception.h"
#include "FileLock.h"
#include "FirebirdTools.h"
#include "LocalDataBaseCheck.h"
#include "ProgramFileSwap.h"
#include "SingleInstanceLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// zlkw-wine-helper, started and waited for until it says what it did.
std::unique_ptr<QProcess> helper(const QStringList &arguments, QByteArray &said)
{
    auto process = std::make_unique<QProcess>();
    process->start(QCoreApplication::applicationDirPath() + u"/zlkw-wine-helper.exe"_s, arguments);
    while (!said.contains('\n') && process->waitForReadyRead(20000))
        said += process->readAllStandardOutput();
    said = said.trimmed();
    return process;
}

void end(QProcess &process)
{
    process.kill();
    process.waitForFinished(10000);
}

TEST(WinePlatform, TheMutexRefusesASecondInstanceHereAndInAnotherProcess)
{
    {
        SingleInstanceLock first(u"ZLKWClient"_s);
        SingleInstanceLock second(u"ZLKWClient"_s);
        ASSERT_TRUE(first.tryAcquire());
        EXPECT_FALSE(second.tryAcquire());
        first.release();
        EXPECT_TRUE(second.tryAcquire());
    }
    QByteArray said;
    const auto other = helper({u"hold-mutex"_s, u"ZLKWClient"_s}, said);
    ASSERT_EQ(said, "held");
    SingleInstanceLock lock(u"ZLKWClient"_s);
    EXPECT_EQ(lock.location(), u"ZLKWClient"_s);
    EXPECT_FALSE(lock.tryAcquire());
    end(*other);
    EXPECT_TRUE(lock.tryAcquire()) << "the mutex goes with the process that held it";
}

TEST(WinePlatform, AFileLockHeldByAnotherProcessIsFreedWhenItDies)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"BackUp.lock"_s);
    QByteArray said;
    const auto other = helper({u"hold-lock"_s, QDir::toNativeSeparators(path)}, said);
    ASSERT_EQ(said, "held");
    FileLock lock(path);
    EXPECT_EQ(lock.tryLock(), FileLock::Outcome::HeldElsewhere);
    end(*other);
    EXPECT_EQ(lock.tryLock(), FileLock::Outcome::Acquired);
    FileLock second(path);
    EXPECT_EQ(second.tryLock(), FileLock::Outcome::HeldElsewhere) << "another handle in this process";
}

TEST(WinePlatform, TheRunKeyStartsTheQuotedProgramAndGoesAway)
{
    const QString program = u"C:\\翎舟 超市管理系统\\zlkw.exe"_s;
    const QString key = u"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"_s;
    AutoStartEntry::set(u"zlkw.exe"_s, program, true);
    EXPECT_TRUE(AutoStartEntry::isSet(u"zlkw.exe"_s));
    EXPECT_EQ(QSettings(key, QSettings::NativeFormat).value(u"zlkw.exe"_s).toString(), u'"' + program + u'"');
    EXPECT_EQ(AutoStartEntry::entryFile(u"zlkw.exe"_s), key + u"\\zlkw.exe"_s);
    AutoStartEntry::set(u"zlkw.exe"_s, program, false);
    EXPECT_FALSE(AutoStartEntry::isSet(u"zlkw.exe"_s));
    EXPECT_FALSE(QSettings(key, QSettings::NativeFormat).contains(u"zlkw.exe"_s));
}

TEST(WinePlatform, SwapsARunningProgramAndKeepsTheOldOne)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(u"zlkw.exe"_s);
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + u"/zlkw-wine-helper.exe"_s, program));
    const QByteArray old = [&] {
        QFile file(program);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    // The copy finds the libraries it loads through PATH.
    QProcess running;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"PATH"_s,
                       QDir::toNativeSeparators(QCoreApplication::applicationDirPath()) + u';'
                           + environment.value(u"PATH"_s));
    running.setProcessEnvironment(environment);
    running.start(program, {u"run"_s});
    ASSERT_TRUE(running.waitForReadyRead(20000));
    QFile fresh(dir.filePath(u"zlkw.exe.new"_s));
    ASSERT_TRUE(fresh.open(QIODevice::WriteOnly));
    fresh.write("MZ the new program");
    fresh.close();

    EXPECT_FALSE(QFile::remove(program)) << "Windows keeps a running program's file";
    swapProgramFile(program, fresh.fileName(), dir.filePath(u"zlkw.exe.bak"_s));
    QFile swapped(program);
    ASSERT_TRUE(swapped.open(QIODevice::ReadOnly));
    EXPECT_EQ(swapped.readAll(), "MZ the new program");
    QFile backup(dir.filePath(u"zlkw.exe.bak"_s));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), old);
    EXPECT_FALSE(QFile::exists(fresh.fileName()));
    EXPECT_EQ(running.state(), QProcess::Running);
    end(running);
}

TEST(WinePlatform, AFailedSwapLeavesTheProgramAndRemovesTheDownload)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(u"zlkw.exe"_s);
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("MZ old");
    file.close();
    EXPECT_THROW(swapProgramFile(program, dir.filePath(u"missing.new"_s), dir.filePath(u"zlkw.exe.bak"_s)), Exception);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "MZ old");
}

struct CodePageCase
{
    QString text;
    QByteArray bytes;
};

TEST(WinePlatform, ConvertsThroughTheWindowsCodePage)
{
    ASSERT_TRUE(AnsiCodePage::setName("GBK"));
    for (const CodePageCase &c : {CodePageCase{u"系统"_s, "\xCF\xB5\xCD\xB3"},
                                  CodePageCase{u"翎舟示范超市"_s, "\xF4\xE1\xD6\xDB\xCA\xBE\xB7\xB6\xB3\xAC\xCA\xD0"},
                                  CodePageCase{u"D:\\Data\\SHOP.FDB"_s, "D:\\Data\\SHOP.FDB"}}) {
        EXPECT_EQ(AnsiCodePage::fromUnicode(c.text), c.bytes) << c.text.toStdString();
        EXPECT_EQ(AnsiCodePage::toUnicode(c.bytes), c.text) << c.text.toStdString();
        EXPECT_EQ(AnsiCodePage::fromUnicodeLossless(c.text), c.bytes);
    }
    EXPECT_EQ(AnsiCodePage::fromUnicode(u"a🙂b"_s), "a?b");
    EXPECT_FALSE(AnsiCodePage::fromUnicodeLossless(u"a🙂b"_s).has_value());
    EXPECT_EQ(AnsiCodePage::toUnicode("a\xCF"), u"a\uFFFD"_s) << "a lead byte without its trail";
    EXPECT_EQ(AnsiCodePage::toUnicode("\xCF\xB5\xFF\xCD\xB3"), u"系\uFFFD统"_s);

    for (const QByteArray name : {"936", "CP936", "windows-1252", "UTF-8"})
        EXPECT_TRUE(AnsiCodePage::setName(name)) << name.constData();
    EXPECT_EQ(AnsiCodePage::fromUnicode(u"é"_s), "\xC3\xA9");
    EXPECT_FALSE(AnsiCodePage::setName("no-such-code-page"));
    EXPECT_EQ(AnsiCodePage::name(), "UTF-8");
    ASSERT_TRUE(AnsiCodePage::setName("GBK"));
}

struct LocationCase
{
    QString location;
    LocalDataBaseCheck::Verdict verdict;
    QString candidate;
};

TEST(WinePlatform, TellsLocalDatabasesAsTheHostSystemWritesThem)
{
    using enum LocalDataBaseCheck::Verdict;
    const QString appPath = u"D:\\翎舟XX管理系统\\"_s;
    for (const LocationCase &c :
         {LocationCase{u"D:\\翎舟XX管理系统\\Data\\SHOP.FDB"_s, Candidate, u"D:\\翎舟XX管理系统\\Data\\SHOP.FDB"_s},
          LocationCase{u"Data\\SHOP.FDB"_s, Candidate, appPath + u"Data\\SHOP.FDB"_s},
          LocationCase{u"\\Data\\SHOP.FDB"_s, Candidate, appPath + u"\\Data\\SHOP.FDB"_s},
          LocationCase{u"192.168.0.8:Data\\SHOP.FDB"_s, Candidate, u"Data\\SHOP.FDB"_s},
          LocationCase{u"192.168.0.8:D:\\Data\\SHOP.FDB"_s, NotLocal, QString()},
          LocationCase{u"localhost:D:\\Data\\SHOP.FDB"_s, NotLocal, QString()}}) {
        const LocalDataBaseCheck check = LocalDataBaseCheck::of(c.location, appPath);
        EXPECT_EQ(check.verdict, c.verdict) << c.location.toStdString();
        EXPECT_EQ(check.candidate, c.candidate) << c.location.toStdString();
    }
}

// Firebird's installer records its instance in the registry; 3.0 and later
// keep the tools in the instance's root, 2.5 in bin\.
class WineFirebird : public ::testing::Test
{
protected:
    void TearDown() override { QSettings(InstancesKey, QSettings::Registry32Format).remove(u"DefaultInstance"_s); }

    QString instance(const QString &name, const QString &toolsFolder)
    {
        const QString root = QDir::toNativeSeparators(dir.filePath(name)) + u'\\';
        QDir().mkpath(root + toolsFolder);
        for (const QString &tool : {u"gfix.exe"_s, u"gbak.exe"_s}) {
            QFile file(root + toolsFolder + tool);
            file.open(QIODevice::WriteOnly);
        }
        return root;
    }

    void registerInstance(const QString &root)
    {
        QSettings(InstancesKey, QSettings::Registry32Format).setValue(u"DefaultInstance"_s, root);
    }

    const QString InstancesKey = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Firebird Project\\Firebird Server\\Instances"_s;
    QTemporaryDir dir;
};

TEST_F(WineFirebird, FindsTheRegisteredInstanceInEitherLayout)
{
    EXPECT_FALSE(FirebirdTools::instanceDirectory({}).has_value()) << "nothing installed";
    const QString firebird3 = instance(u"Firebird_3_0"_s, QString());
    registerInstance(firebird3);
    ASSERT_EQ(FirebirdTools::instanceDirectory({}), firebird3);
    EXPECT_EQ(FirebirdTools::gfix(firebird3), firebird3 + u"gfix.exe"_s);
    EXPECT_EQ(FirebirdTools::gbak(firebird3), firebird3 + u"gbak.exe"_s);

    const QString firebird25 = instance(u"Firebird_2_5"_s, u"bin\\"_s);
    registerInstance(firebird25);
    ASSERT_EQ(FirebirdTools::instanceDirectory({}), firebird25);
    EXPECT_EQ(FirebirdTools::gfix(firebird25), firebird25 + u"bin\\gfix.exe"_s);
}

TEST_F(WineFirebird, TakesTheSettingFirstAndIgnoresAnInstanceWithoutTools)
{
    const QString registered = instance(u"registered"_s, QString());
    const QString configured = instance(u"configured"_s, QString());
    registerInstance(registered);
    EXPECT_EQ(FirebirdTools::instanceDirectory(configured), configured);
    EXPECT_EQ(FirebirdTools::instanceDirectory(dir.filePath(u"empty"_s)), registered);
    registerInstance(dir.filePath(u"empty"_s));
    EXPECT_FALSE(FirebirdTools::instanceDirectory({}).has_value());
}

} // namespace
