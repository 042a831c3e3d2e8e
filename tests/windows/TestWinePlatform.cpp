// The Windows side of the platform layer, on Wine's own kernel, registry
// and code pages.
#include "common/AnsiCodePage.h"
#include "common/Exception.h"
#include "common/StopRequest.h"
#include "platform/AutoStartEntry.h"
#include "platform/FileLock.h"
#include "platform/ProgramFileSwap.h"
#include "platform/QtProgramControl.h"
#include "platform/SingleInstanceLock.h"

#include "settings/LocalDataBaseCheck.h"

#include "backup/CommonUnt.h"
#include "backup/FirebirdTools.h"
#include "backup/WorkFolder.h"

#include "app/update/AutoUpgrader.h"
#include "app/update/UpdateProbation.h"

#include "support/RunnableHost.h"
#include "windows/LinuxStandin.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <vector>
// These need <windows.h> before them.
#include <sddl.h>
#include <shellapi.h>
#include <tlhelp32.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// zlkw-wine-helper, started and waited for until it says what it did.
std::unique_ptr<QProcess> helper(const QStringList &arguments, QByteArray &said)
{
    // The loop gathers output until a whole line is there, since a pipe may deliver it in pieces.
    // It also stops when 20 seconds pass without output or the helper ends, and the caller's
    // ASSERT on said then fails. The caller owns the process and must keep it while the helper's
    // lock is needed.
    auto process = std::make_unique<QProcess>();
    process->start(QCoreApplication::applicationDirPath() + u"/zlkw-wine-helper.exe"_s, arguments);
    while (!said.contains('\n') && process->waitForReadyRead(20000))
        said += process->readAllStandardOutput();
    // Drops the line ending, so that "held" and a newline compare equal to "held".
    said = said.trimmed();
    return process;
}

void end(QProcess &process)
{
    // Kills without letting the helper clean up, which is what the lock tests want to see. The
    // wait matters: the system frees the helper's handles as the process goes, and a check made
    // earlier could still find the lock held.
    process.kill();
    process.waitForFinished(10000);
}

QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

bool write(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// zlkw-wine-helper.exe copied to `file` and started there: it keeps running,
// and finds the libraries it loads through PATH.
std::unique_ptr<QProcess> runHelperAs(const QString &file)
{
    auto running = std::make_unique<QProcess>();
    if (!QFile::copy(QCoreApplication::applicationDirPath() + u"/zlkw-wine-helper.exe"_s, file))
        return running;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"PATH"_s,
                       QDir::toNativeSeparators(QCoreApplication::applicationDirPath()) + u';'
                           + environment.value(u"PATH"_s));
    running->setProcessEnvironment(environment);
    running->start(file, {u"run"_s});
    running->waitForReadyRead(20000);
    return running;
}

TEST(WinePlatform, TheMutexRefusesASecondInstanceHereAndInAnotherProcess)
{
    {
        // The inner scope ends both locks before the helper starts. second holds the name at that
        // point, and the helper could not take it while this process kept it.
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
    // The same lock object is refused before this and succeeds after it, so a refused tryAcquire
    // must leave the object fit for another try.
    end(*other);
    EXPECT_TRUE(lock.tryAcquire()) << "the mutex goes with the process that held it";
}

// An instance whose mutex this program may not open (an elevated one,
// another user's) is running all the same.
TEST(WinePlatform, AMutexThatCannotBeOpenedCountsAsHeld)
{
    QByteArray said;
    // The helper holds the same name as in the test before, but sealed, so the refusal here has to
    // come from a failed open rather than from an ordinary busy mutex.
    const auto other = helper({u"hold-sealed-mutex"_s, u"ZLKWClient"_s}, said);
    ASSERT_EQ(said, "held");
    SingleInstanceLock lock(u"ZLKWClient"_s);
    EXPECT_FALSE(lock.tryAcquire());
    end(*other);
    EXPECT_TRUE(lock.tryAcquire());
}

TEST(WinePlatform, AFileLockHeldByAnotherProcessIsFreedWhenItDies)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"BackUp.lock"_s);
    QByteArray said;
    // The helper gets the path with backslashes while FileLock gets Qt's slashes; both name the
    // one file.
    const auto other = helper({u"hold-lock"_s, QDir::toNativeSeparators(path)}, said);
    ASSERT_EQ(said, "held");
    FileLock lock(path);
    EXPECT_EQ(lock.tryLock(), FileLock::Outcome::HeldElsewhere);
    end(*other);
    EXPECT_EQ(lock.tryLock(), FileLock::Outcome::Acquired);
    // lock still holds the file here, so the refusal shows that the lock belongs to a handle and
    // not to the process.
    FileLock second(path);
    EXPECT_EQ(second.tryLock(), FileLock::Outcome::HeldElsewhere) << "another handle in this process";
}

TEST(WinePlatform, TheRunKeyStartsTheQuotedProgramAndGoesAway)
{
    // The path has a space in it. Without the quotes expected below, Windows could take the part
    // before the space as the program to start.
    const QString program = u"C:\\翎舟 超市管理系统\\zlkw.exe"_s;
    const QString key = u"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"_s;
    AutoStartEntry::set(u"zlkw.exe"_s, program, true);
    EXPECT_TRUE(AutoStartEntry::isSet(u"zlkw.exe"_s));
    // Read back through QSettings rather than AutoStartEntry, so the test sees the value Windows
    // itself would find and not just what the class says of its own work.
    EXPECT_EQ(QSettings(key, QSettings::NativeFormat).value(u"zlkw.exe"_s).toString(), u'"' + program + u'"');
    EXPECT_EQ(AutoStartEntry::entryFile(u"zlkw.exe"_s), key + u"\\zlkw.exe"_s);
    AutoStartEntry::set(u"zlkw.exe"_s, program, false);
    EXPECT_FALSE(AutoStartEntry::isSet(u"zlkw.exe"_s));
    EXPECT_FALSE(QSettings(key, QSettings::NativeFormat).contains(u"zlkw.exe"_s));
}

// The machine's Run key made readable only, as it is for a user without
// administrator's rights, while the object lives; its access list is put
// back through the handle opened before, which keeps the right to do so.
class ReadOnlyMachineRunKey
{
public:
    // Saves the key's access list, then replaces it by one that allows reading alone. The steps
    // must keep this order: once the new list is set, the old one could no longer be learned from
    // the key.
    ReadOnlyMachineRunKey()
    {
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                          READ_CONTROL | WRITE_DAC, &m_key)
            != ERROR_SUCCESS)
            throw Exception(u"cannot open the Run key"_s);
        // The first call passes no buffer and serves to learn the size; its result is not checked
        // because the second call, which fills m_original, is.
        DWORD size = 0;
        RegGetKeySecurity(m_key, DACL_SECURITY_INFORMATION, nullptr, &size);
        m_original.resize(size);
        if (RegGetKeySecurity(m_key, DACL_SECURITY_INFORMATION, m_original.data(), &size) != ERROR_SUCCESS)
            throw Exception(u"cannot read the Run key's access list"_s);
        PSECURITY_DESCRIPTOR readOnly = nullptr;
        // In this notation D:P is an access list that takes nothing from parent keys, and its
        // single entry allows (A) key reading (KR) to everyone (WD). With no entry that grants
        // writing, even an administrator's write is refused.
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;KR;;;WD)", SDDL_REVISION_1, &readOnly,
                                                                  nullptr))
            throw Exception(u"cannot make an access list"_s);
        const LSTATUS set = RegSetKeySecurity(m_key, DACL_SECURITY_INFORMATION, readOnly);
        // The conversion allocated the descriptor, so it is freed here, ahead of the check, and
        // goes on success and failure alike.
        LocalFree(readOnly);
        if (set != ERROR_SUCCESS)
            throw Exception(u"cannot seal the Run key"_s);
    }
    ~ReadOnlyMachineRunKey()
    {
        // Runs also when an ASSERT leaves the test early, so the tests that follow find the key
        // writable again. The list has to go back before the handle is closed, since a fresh open
        // could be refused.
        RegSetKeySecurity(m_key, DACL_SECURITY_INFORMATION, m_original.data());
        RegCloseKey(m_key);
    }
    // A copy would restore the list and close the same handle a second time.
    ReadOnlyMachineRunKey(const ReadOnlyMachineRunKey &) = delete;
    ReadOnlyMachineRunKey &operator=(const ReadOnlyMachineRunKey &) = delete;

private:
    HKEY m_key = nullptr;
    // The security descriptor as the system returned it, kept as raw bytes for the destructor to
    // hand back unchanged.
    std::vector<BYTE> m_original;
};

// Where the machine's key refuses the value, the user's own key gets it.
TEST(WinePlatform, TheRunKeyFallsBackToTheUserWhereTheMachineRefuses)
{
    const QString program = u"C:\\翎舟 超市管理系统\\zlkw.exe"_s;
    const QString machineKey = u"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"_s;
    const QString userKey = u"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"_s;
    const ReadOnlyMachineRunKey sealed;
    // Proves that the seal works before anything rests on it. QSettings reports no error from
    // setValue, so a second object reads the key to see whether the value arrived.
    QSettings(machineKey, QSettings::NativeFormat).setValue(u"probe"_s, u"x"_s);
    ASSERT_FALSE(QSettings(machineKey, QSettings::NativeFormat).contains(u"probe"_s)) << "the key still takes values";

    AutoStartEntry::set(u"zlkw.exe"_s, program, true);
    EXPECT_TRUE(AutoStartEntry::isSet(u"zlkw.exe"_s));
    EXPECT_FALSE(QSettings(machineKey, QSettings::NativeFormat).contains(u"zlkw.exe"_s));
    EXPECT_EQ(QSettings(userKey, QSettings::NativeFormat).value(u"zlkw.exe"_s).toString(), u'"' + program + u'"');
    EXPECT_EQ(AutoStartEntry::entryFile(u"zlkw.exe"_s), userKey + u"\\zlkw.exe"_s);
    // The machine's key is still sealed here, so switching off has to find and remove the entry in
    // the user's key.
    AutoStartEntry::set(u"zlkw.exe"_s, program, false);
    EXPECT_FALSE(AutoStartEntry::isSet(u"zlkw.exe"_s));
    EXPECT_FALSE(QSettings(userKey, QSettings::NativeFormat).contains(u"zlkw.exe"_s));
}

TEST(WinePlatform, SwapsARunningProgramAndKeepsTheOldOne)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(u"zlkw.exe"_s);
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + u"/zlkw-wine-helper.exe"_s, program));
    // Read before the swap, while the path still names the old program; the backup is compared
    // with these bytes at the end.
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
    // The first output shows that the copy has got through loading and is really running. Before
    // that, the refused removal below would prove nothing.
    ASSERT_TRUE(running.waitForReadyRead(20000));
    QFile fresh(dir.filePath(u"zlkw.exe.new"_s));
    ASSERT_TRUE(fresh.open(QIODevice::WriteOnly));
    fresh.write("MZ the new program");
    fresh.close();

    EXPECT_FALSE(QFile::remove(program)) << "Windows keeps a running program's file";
    // Windows lets a running program's file be renamed though not deleted, so the old file can
    // become zlkw.exe.bak while its process goes on.
    swapProgramFile(program, fresh.fileName(), dir.filePath(u"zlkw.exe.bak"_s));
    QFile swapped(program);
    ASSERT_TRUE(swapped.open(QIODevice::ReadOnly));
    EXPECT_EQ(swapped.readAll(), "MZ the new program");
    QFile backup(dir.filePath(u"zlkw.exe.bak"_s));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), old);
    // The download must have moved into place; a copy would leave zlkw.exe.new behind.
    EXPECT_FALSE(QFile::exists(fresh.fileName()));
    EXPECT_EQ(running.state(), QProcess::Running);
    // Ended before dir is destroyed, because the temporary folder could not be deleted while a
    // program in it runs.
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
    // missing.new was never created, so the swap has nothing to put in place. It must throw and
    // leave zlkw.exe under its own name with its old content.
    EXPECT_THROW(swapProgramFile(program, dir.filePath(u"missing.new"_s), dir.filePath(u"zlkw.exe.bak"_s)), Exception);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "MZ old");
}

// A backup that cannot be replaced (a folder of its name) fails the swap
// before the running program has moved: nothing changes but the download,
// which goes.
TEST(WinePlatform, ASwapWhoseBackupCannotBeReplacedChangesNothing)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(u"zlkw.exe"_s);
    const QString backup = program + u".bak"_s;
    const QString fresh = program + u".new"_s;
    ASSERT_TRUE(write(program, "MZ old") && write(fresh, "MZ new"));
    ASSERT_TRUE(QDir().mkpath(backup) && write(backup + u"/notes.txt"_s, "kept by the shop"));
    try {
        swapProgramFile(program, fresh, backup);
        ADD_FAILURE() << "swapped";
    } catch (const Exception &error) {
        EXPECT_TRUE(error.message().startsWith(u"Cannot keep "_s + program + u" as "_s + backup))
            << error.message().toStdString();
    }
    EXPECT_EQ(readAll(program), "MZ old");
    EXPECT_EQ(readAll(backup + u"/notes.txt"_s), "kept by the shop");
    EXPECT_FALSE(QFile::exists(fresh));
}

// The kept program goes back by its names, whichever of the two runs: the
// old instance from its backup's name (the roll-back of the instance that
// updated), or the new program from the program file (the roll-back of a
// start that finds its previous one did not last).
TEST(WinePlatform, PutsTheKeptProgramBackWhileEitherRuns)
{
    const QByteArray helper = readAll(QCoreApplication::applicationDirPath() + u"/zlkw-wine-helper.exe"_s);
    for (const bool newOneRuns : {false, true}) {
        SCOPED_TRACE(newOneRuns ? "the new program runs" : "the old program runs");
        QTemporaryDir dir;
        const QString program = dir.filePath(u"zlkw.exe"_s);
        const QString backup = program + u".bak"_s;
        const QString aside = program + u".failed"_s;
        const std::unique_ptr<QProcess> running = runHelperAs(program);
        ASSERT_EQ(running->state(), QProcess::Running);
        const QByteArray kept = newOneRuns ? "MZ the old program"_ba : helper;
        if (newOneRuns) {
            ASSERT_TRUE(write(backup, kept));
        } else {
            ASSERT_TRUE(write(program + u".new"_s, "MZ the new program"));
            swapProgramFile(program, program + u".new"_s, backup);
        }

        restoreProgramFile(program, backup, aside);

        EXPECT_EQ(readAll(program), kept);
        EXPECT_EQ(readAll(backup), kept) << "a second name of it stays";
        EXPECT_EQ(QFile::exists(aside), newOneRuns) << "a running program stays aside until it ends";
        EXPECT_EQ(running->state(), QProcess::Running);
        end(*running);
    }
}

// A text and its bytes in GBK, checked in both directions.
struct CodePageCase
{
    QString text;
    QByteArray bytes;
};

TEST(WinePlatform, ConvertsThroughTheWindowsCodePage)
{
    // The code page is one setting for the whole process, so it is set first and put back to GBK
    // at the end.
    ASSERT_TRUE(AnsiCodePage::setName("GBK"));
    // A Chinese character takes two bytes here, CF B5 for 系 and CD B3 for 统, while the ASCII path
    // keeps one byte a character.
    for (const CodePageCase &c : {CodePageCase{u"系统"_s, "\xCF\xB5\xCD\xB3"},
                                  CodePageCase{u"翎舟示范超市"_s, "\xF4\xE1\xD6\xDB\xCA\xBE\xB7\xB6\xB3\xAC\xCA\xD0"},
                                  CodePageCase{u"D:\\Data\\SHOP.FDB"_s, "D:\\Data\\SHOP.FDB"}}) {
        EXPECT_EQ(AnsiCodePage::fromUnicode(c.text), c.bytes) << c.text.toStdString();
        EXPECT_EQ(AnsiCodePage::toUnicode(c.bytes), c.text) << c.text.toStdString();
        EXPECT_EQ(AnsiCodePage::fromUnicodeLossless(c.text), c.bytes);
    }
    // The emoji has no place in GBK. It is two UTF-16 units but must become a single question
    // mark, so four units give the three bytes a?b; the lossless form returns no value instead.
    EXPECT_EQ(AnsiCodePage::fromUnicode(u"a🙂b"_s), "a?b");
    EXPECT_FALSE(AnsiCodePage::fromUnicodeLossless(u"a🙂b"_s).has_value());
    EXPECT_EQ(AnsiCodePage::toUnicode("a\xCF"), u"a\uFFFD"_s) << "a lead byte without its trail";
    // FF starts no character in GBK. It becomes one U+FFFD and must not swallow the byte after it,
    // or CD B3 would no longer read as 统.
    EXPECT_EQ(AnsiCodePage::toUnicode("\xCF\xB5\xFF\xCD\xB3"), u"系\uFFFD统"_s);

    // Each accepted name replaces the one before, so UTF-8 is in force after the loop, and é gives
    // its two bytes C3 A9.
    for (const QByteArray name : {"936", "CP936", "windows-1252", "UTF-8"})
        EXPECT_TRUE(AnsiCodePage::setName(name)) << name.constData();
    EXPECT_EQ(AnsiCodePage::fromUnicode(u"é"_s), "\xC3\xA9");
    // A refused name must leave the setting alone, which the next check sees as UTF-8.
    EXPECT_FALSE(AnsiCodePage::setName("no-such-code-page"));
    EXPECT_EQ(AnsiCodePage::name(), "UTF-8");
    // Tests that run after this one in the same process, such as the one on the tool's pipe,
    // convert with whatever is set here.
    ASSERT_TRUE(AnsiCodePage::setName("GBK"));
}

// A location as the host system writes it, with the verdict and the path to look for; the path is
// empty where the verdict is NotLocal.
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
    // A leading drive letter is not taken for a host. A relative path is appended to appPath as it
    // stands, so \Data\SHOP.FDB after the folder's own backslash gives two in a row. After a host
    // and colon, a relative rest such as Data\SHOP.FDB is still a candidate, but a rest with its
    // own drive is not local, even for localhost.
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

// Ends every process started from the program file.
void endProcessesOf(const QString &programFile)
{
    // Walks a snapshot of the processes taken now; one started later is not seen.
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the structure's size is filled in beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        // The three rights serve the three calls below: asking for the image's path, ending the
        // process and waiting for it. A process that refuses them is passed over.
        const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                                             entry.th32ProcessID);
        if (process == nullptr)
            continue;
        wchar_t image[MAX_PATH * 4];
        // Goes in as the buffer's capacity, 260 * 4 = 1040 characters, and comes back as the
        // path's length without the terminator. It sits inside the loop because each query
        // overwrites it.
        DWORD length = MAX_PATH * 4;
        // The whole path is compared, so a zlkw.exe in another folder is left running. Separators
        // are made native and case is ignored, as Windows treats paths.
        if (::QueryFullProcessImageNameW(process, 0, image, &length)
            && QString::fromWCharArray(image, static_cast<qsizetype>(length))
                    .compare(QDir::toNativeSeparators(programFile), Qt::CaseInsensitive)
                == 0) {
            ::TerminateProcess(process, 1);
            ::WaitForSingleObject(process, 5000);
        }
        ::CloseHandle(process);
    }
    ::CloseHandle(snapshot);
}

// An update's new zlkw.exe: without the DLLs it needs (an update that put
// it beside Qt's DLLs of another version may leave it so) it never reports
// and this instance goes on; a new program that reports and ends at once
// is not handed over to either. In a host directory it starts, takes the
// guard, opens its window, reports, runs on while watched, and this
// instance ends.
TEST(WinePlatform, HandsOverOnlyToANewClientThatStartsAndRunsOn)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ASSERT_FALSE(LinuxStandin::address().isEmpty()) << "no stand-in: run through scripts/windows-test";
    SingleInstanceLock guard(u"ZLKWHandOverTest"_s);
    ASSERT_TRUE(guard.tryAcquire());
    const QString installed = QCoreApplication::applicationDirPath() + u"/zlkw.exe"_s;
    QTemporaryDir alone;
    const QString withoutLibraries = alone.filePath(u"zlkw.exe"_s);
    ASSERT_TRUE(QFile::copy(installed, withoutLibraries));
    {
        QtProgramControl control(guard, withoutLibraries, std::chrono::seconds(60));
        EXPECT_FALSE(control.handOver(std::chrono::seconds(5)));
        EXPECT_FALSE(control.isTerminating());
        SingleInstanceLock other(u"ZLKWHandOverTest"_s);
        EXPECT_FALSE(other.tryAcquire()) << "this instance holds its guard again";
    }
    endProcessesOf(withoutLibraries);

    // From here on what the hand-over starts finds the build's DLLs and Qt's plugins.
    const QString bin = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    qputenv("PATH", (bin + u';' + qEnvironmentVariable("PATH")).toLocal8Bit());
    qputenv("QT_PLUGIN_PATH", bin.toLocal8Bit());
    QTemporaryDir host;
    const QString reportsAndEnds = host.filePath(u"helper.exe"_s);
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + u"/zlkw-wine-helper.exe"_s, reportsAndEnds));
    {
        // Long: the watch ends by the helper's end, not by the clock.
        QtProgramControl control(guard, reportsAndEnds, std::chrono::seconds(60));
        EXPECT_FALSE(control.handOver(std::chrono::seconds(60)));
        EXPECT_FALSE(control.isTerminating());
    }

    const QString client = host.filePath(u"zlkw.exe"_s);
    ASSERT_TRUE(QFile::copy(installed, client));
    ASSERT_TRUE(layOutRunnableHost(host.path(), LinuxStandin::address()));
    {
        // Short: the client runs on until this test ends it.
        QtProgramControl control(guard, client, std::chrono::seconds(1));
        EXPECT_TRUE(control.handOver(std::chrono::seconds(60)));
        EXPECT_TRUE(control.isTerminating());
        SingleInstanceLock other(u"ZLKWClient"_s);
        EXPECT_FALSE(other.tryAcquire()) << "the new client holds its guard";
    }
    endProcessesOf(client);
}

// The real zlkw.exe as an update's new version whose previous start did not
// last, with no old instance left to watch it: at its start it puts the
// kept program back while it runs from the program file itself (Windows
// lets a running program's file move aside, not be replaced), starts it
// and ends. After the hand-over's case: both take the client's guard.
TEST(WinePlatform, ANewVersionWhoseLastStartDidNotLastPutsTheKeptProgramBack)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(u"zlkw.exe"_s);
    const QString kept = AutoUpgrader::BackupFileOf(program);
    const QString bin = QCoreApplication::applicationDirPath();
    const QByteArray helper = readAll(bin + u"/zlkw-wine-helper.exe"_s);
    ASSERT_TRUE(QFile::copy(bin + u"/zlkw.exe"_s, program));
    // Started without arguments, it shows its usage and ends.
    ASSERT_TRUE(write(kept, helper));
    UpdateProbation::begin(program, u"3.0.1"_s, UpdateProbation::Fingerprint::of(program),
                           UpdateProbation::Fingerprint::of(kept));
    // The start that then crashed counted itself.
    ASSERT_EQ(UpdateProbation::atStart(program), UpdateProbation::Verdict::OnProbation);

    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"PATH"_s, QDir::toNativeSeparators(bin) + u';' + environment.value(u"PATH"_s));
    environment.insert(u"QT_PLUGIN_PATH"_s, QDir::toNativeSeparators(bin));
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    client.setProcessEnvironment(environment);
    client.start(program, QStringList());
    ASSERT_TRUE(client.waitForFinished(60000));
    EXPECT_EQ(client.exitCode(), 0);
    EXPECT_EQ(readAll(program), helper);
    EXPECT_EQ(readAll(kept), helper);
    EXPECT_FALSE(QFile::exists(AutoUpgrader::ProbationFileOf(program)));
    endProcessesOf(program);
}

// What Windows shows of the programs (Explorer's icon, the file's
// properties) and the manifest it reads when it starts them.
TEST(WinePlatform, TheProgramsCarryTheirIconVersionAndManifest)
{
    for (const QString &name : {u"zlkw.exe"_s, u"zlkw-tool.exe"_s}) {
        SCOPED_TRACE(name.toStdString());
        const std::wstring path
            = QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + u'/' + name).toStdWString();
        DWORD ignored = 0;
        const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
        ASSERT_GT(size, 0u);
        std::vector<char> version(size);
        ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, version.data()));
        VS_FIXEDFILEINFO *fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(::VerQueryValueW(version.data(), L"\\", reinterpret_cast<void **>(&fixed), &length));
        EXPECT_EQ(fixed->dwFileVersionMS, (3u << 16) | 0u);
        EXPECT_EQ(fixed->dwFileVersionLS, (0u << 16) | 18u);
        EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
        const auto text = [&version](const wchar_t *key) {
            wchar_t *value = nullptr;
            UINT characters = 0;
            const std::wstring query = std::wstring(L"\\StringFileInfo\\080404b0\\") + key;
            if (!::VerQueryValueW(version.data(), query.c_str(), reinterpret_cast<void **>(&value), &characters))
                return QString();
            return QString::fromWCharArray(value);
        };
        EXPECT_EQ(text(L"ProductName"), u"琥珀岗哨--数据保险柜"_s);
        EXPECT_EQ(text(L"CompanyName"), u"翎舟"_s);
        EXPECT_EQ(text(L"ProductVersion"), u"3.0.0.18"_s);
        EXPECT_EQ(text(L"OriginalFilename"), name);
        EXPECT_TRUE(text(L"FileDescription").startsWith(u"琥珀岗哨--数据保险柜"_s));

        EXPECT_GE(::ExtractIconExW(path.c_str(), -1, nullptr, nullptr, 0), 1u) << "no icon";
        const HMODULE image
            = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(image, nullptr);
        const HRSRC found = ::FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
        ASSERT_NE(found, nullptr) << "no manifest";
        const QByteArray manifest(static_cast<const char *>(::LockResource(::LoadResource(image, found))),
                                  static_cast<qsizetype>(::SizeofResource(image, found)));
        ::FreeLibrary(image);
        for (const char *setting :
             {"level=\"asInvoker\"", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
              "true/pm", "<longPathAware", "version=\"3.0.0.18\""})
            EXPECT_TRUE(manifest.contains(setting)) << setting;
    }
}

// zlkw-tool.exe's output taken through a pipe (a batch file's redirection,
// a scheduler's log) is in the ANSI code page, 936 here, as Windows
// programs write it; UTF-8 would read garbled there.
TEST(WinePlatform, TheToolWritesTheAnsiCodePageIntoAPipe)
{
    const QString tool = QCoreApplication::applicationDirPath() + u"/zlkw-tool.exe"_s;
    // Runs the tool to its end and returns its standard output and standard error apart. QProcess
    // connects both through pipes, which is the case under test.
    const auto run = [&tool](const QStringList &arguments) {
        QProcess process;
        process.start(tool, arguments);
        process.waitForFinished(60000);
        return std::pair{process.readAllStandardOutput(), process.readAllStandardError()};
    };
    // The cipher goes back in as an argument, so its line ending has to be cut off first.
    const QByteArray cipher = run({u"encrypt"_s, u"翎舟示范超市"_s, u"--key"_s, u"quilt"_s}).first.trimmed();
    ASSERT_FALSE(cipher.isEmpty());
    const auto [output, error] = run({u"decrypt"_s, QString::fromLatin1(cipher), u"--key"_s, u"quilt"_s});
    // Compared untrimmed, so the line must end in a bare newline with no carriage return. A
    // failure prints hex, as GBK bytes would be unreadable in a UTF-8 log.
    EXPECT_EQ(output, AnsiCodePage::fromUnicode(u"翎舟示范超市\n"_s)) << output.toHex().toStdString();
    EXPECT_EQ(error, QByteArray());
    // The tool is run from its build folder, which is no shop installation, so upload refuses and
    // explains itself on standard error.
    const QByteArray refusal = run({u"upload"_s}).second;
    EXPECT_TRUE(
        AnsiCodePage::toUnicode(refusal).contains(u"请将本程序放入翎舟管理系统安装目录！\n如：D:\\翎舟XX管理系统\\"_s))
        << refusal.toHex().toStdString();
}

// Windows names files by UTF-16 paths; the guards that keep the job's work
// files from standing for the database must read them so in the Chinese
// folders shops install to, where the C library's narrow code page names
// another file or none.
TEST(WinePlatform, TheSameFileGuardsReadChinesePaths)
{
    QTemporaryDir dir;
    const QString host = dir.filePath(u"翎舟超市管理系统"_s);
    ASSERT_TRUE(QDir().mkpath(host + u"/BackUp"_s));
    const QString database = host + u"/数据/SHOP.FDB"_s;
    const QString copy = host + u"/BackUp/BackUp.qivdb"_s;
    const QString link = host + u"/BackUp/SHOP.gbk"_s;
    // Both files get the same 8 bytes, so a guard that compared size or content would wrongly take
    // the copy for the database.
    for (const QString &file : {database, copy}) {
        QDir().mkpath(QFileInfo(file).path());
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::WriteOnly) && written.write("database") == 8);
    }
    // A hard link is a second name for the same file, with nothing in its path to show it; the
    // guard has to ask the file system.
    ASSERT_TRUE(::CreateHardLinkW(QDir::toNativeSeparators(link).toStdWString().c_str(),
                                  QDir::toNativeSeparators(database).toStdWString().c_str(), nullptr));

    EXPECT_TRUE(WorkFolder::sameFile(database, link));
    EXPECT_TRUE(WorkFolder::sameFile(QDir::toNativeSeparators(database), database));
    EXPECT_FALSE(WorkFolder::sameFile(database, copy));
    const WorkFolder work(host + u"/BackUp/"_s, QDir::toNativeSeparators(database));
    // Writing to link would overwrite the database itself, so it is refused as a target although
    // it lies in the work folder.
    EXPECT_THROW(work.checkTarget(link, copy), Exception);
    // Unlike checkTarget, remove does not throw for a name of the database; it leaves the file
    // where it is.
    work.remove(link);
    EXPECT_TRUE(QFileInfo::exists(link)) << "a name of the database is no work file";
    // The counterpart: an ordinary work file does go, so link did not survive merely because
    // remove does nothing.
    work.remove(copy);
    EXPECT_FALSE(QFileInfo::exists(copy));
}

// Firebird's installer records its instance in the registry (a 32-bit
// Firebird in the 32-bit view, a 64-bit one in the 64-bit view); 3.0 and
// later keep the tools in the instance's root, 2.5 in bin\.
class WineFirebird : public ::testing::Test
{
protected:
    // Clears both views, whichever the test wrote to, and runs after a failed test too. A value
    // left behind would break the check that nothing is installed.
    void TearDown() override
    {
        for (const QSettings::Format view : {QSettings::Registry32Format, QSettings::Registry64Format})
            QSettings(InstancesKey, view).remove(u"DefaultInstance"_s);
    }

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

    // The key's path is the same for both views; the format alone picks the 32-bit or the 64-bit
    // one. A second call in the same view replaces the first root.
    void registerInstance(const QString &root, QSettings::Format view = QSettings::Registry32Format)
    {
        QSettings(InstancesKey, view).setValue(u"DefaultInstance"_s, root);
    }

    const QString InstancesKey = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Firebird Project\\Firebird Server\\Instances"_s;
    QTemporaryDir dir;
};

TEST_F(WineFirebird, FindsTheRegisteredInstanceInEitherLayout)
{
    // Holds only on a machine without a Firebird of its own, as the real registry is read.
    EXPECT_FALSE(FirebirdTools::instanceDirectory({}).has_value()) << "nothing installed";
    const QString firebird3 = instance(u"Firebird_3_0"_s, QString());
    registerInstance(firebird3);
    ASSERT_EQ(FirebirdTools::instanceDirectory({}), firebird3);
    EXPECT_EQ(FirebirdTools::gfix(firebird3), firebird3 + u"gfix.exe"_s);
    EXPECT_EQ(FirebirdTools::gbak(firebird3), firebird3 + u"gbak.exe"_s);

    const QString firebird25 = instance(u"Firebird_2_5"_s, u"bin\\"_s);
    registerInstance(firebird25);
    ASSERT_EQ(FirebirdTools::instanceDirectory({}), firebird25);
    // The root returned is the same kind of path in both layouts; it is gfix() that finds the tool
    // one folder down.
    EXPECT_EQ(FirebirdTools::gfix(firebird25), firebird25 + u"bin\\gfix.exe"_s);
}

TEST_F(WineFirebird, FindsAnInstanceRegisteredInThe64BitView)
{
    const QString firebird = instance(u"Firebird_64"_s, QString());
    // Nothing is written to the 32-bit view, so the instance can be found only if the search goes
    // on to the other one.
    registerInstance(firebird, QSettings::Registry64Format);
    EXPECT_EQ(FirebirdTools::instanceDirectory({}), firebird);
}

TEST_F(WineFirebird, PrefersAnInstanceWithToolsToTheSetting)
{
    const QString registered = instance(u"registered"_s, QString());
    const QString configured = instance(u"configured"_s, QString());
    registerInstance(registered);
    // Both folders have tools here, and the configured one wins. In the next line the setting
    // names a folder that was never made, so the registered instance is taken instead.
    EXPECT_EQ(FirebirdTools::instanceDirectory(configured), configured);
    EXPECT_EQ(FirebirdTools::instanceDirectory(dir.filePath(u"empty"_s)), registered);
}

// A server installed without its command-line tools is installed all the
// same: the program runs, and a checked upload names what is missing.
TEST_F(WineFirebird, TakesARegisteredInstanceWithoutTools)
{
    const QString serverOnly = QDir::toNativeSeparators(dir.filePath(u"server only"_s)) + u'\\';
    QDir().mkpath(serverOnly);
    registerInstance(serverOnly);
    ASSERT_EQ(FirebirdTools::instanceDirectory({}), serverOnly);
    // With neither file there, gfix() still gives a path, and missing() turns it into a message
    // that names both places searched, the root first and then bin\.
    EXPECT_EQ(FirebirdTools::missing(FirebirdTools::gfix(serverOnly)),
              u"找不到 Firebird 的工具 gfix.exe（查找过："_s + serverOnly + u"gfix.exe、"_s + serverOnly
                  + u"bin\\gfix.exe），Firebird 可能安装时未带命令行工具"_s);
    // A tool that exists gives an empty text, which is how a caller tells that nothing is missing.
    EXPECT_EQ(FirebirdTools::missing(FirebirdTools::gbak(instance(u"with tools"_s, QString()))), QString());
}

// A tool that hangs is ended at its deadline.
TEST(WinePlatform, EndsAToolPastItsDeadline)
{
    const ToolOutcome run = RunTool(QCoreApplication::applicationDirPath() + u"/zlkw-wine-helper.exe"_s, {u"run"_s},
                                    QProcessEnvironment::systemEnvironment(), 1s);
    EXPECT_TRUE(run.started);
    EXPECT_FALSE(run.succeeded);
    EXPECT_TRUE(run.overdue);
}

// A tool ended (here by a stop request, once its child runs) takes the
// processes it started with it: Windows does not, ToolLifetime walks the
// tree of parents.
TEST(WinePlatform, EndsWhatAToolStartedWithIt)
{
    const QTemporaryDir dir;
    const QString childFile = dir.filePath(u"child"_s);
    StopRequest stop;
    QTimer poll;
    const QDeadlineTimer patience(60'000);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QFileInfo::exists(childFile) || patience.hasExpired()) {
            poll.stop();
            stop.request();
        }
    });
    poll.start(20);
    const ToolOutcome run = RunTool(QCoreApplication::applicationDirPath() + u"/zlkw-wine-helper.exe"_s,
                                    {u"run-with-child"_s, QDir::toNativeSeparators(childFile)},
                                    QProcessEnvironment::systemEnvironment(), NoToolDeadline, &stop);
    EXPECT_FALSE(run.succeeded);
    QFile file(childFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the tool never started its child";
    const auto child = static_cast<DWORD>(file.readAll().trimmed().toULong());
    ASSERT_NE(child, 0u);
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, child);
    if (process != nullptr) {
        EXPECT_EQ(::WaitForSingleObject(process, 10'000), WAIT_OBJECT_0) << "the child outlived the tool";
        ::CloseHandle(process);
    }
}

} // namespace
