#include "common/Exception.h"
#include "common/TQivSystem.h"
#include "platform/WorkstationId.h"

#include "settings/ProgramState.h"

#include "service/MemTable.h"
#include "service/TClientRuleClient.h"
#include "service/TConnectionModule.h"
#include "service/TLogRuleClient.h"

#include "backup/FirebirdTools.h"
#include "backup/SplitFileName.h"
#include "backup/UploadJob.h"
#include "backup/UploadState.h"

#include "support/FakeProgramControl.h"
#include "support/FirebirdDatabase.h"
#include "support/HostDirectory.h"
#include "support/RecordingJobView.h"
#include "support/RecordingMessageBox.h"
#include "support/StandinService.h"
#include "support/TcpRelay.h"
#include "support/TestWebServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString SystemLibrary = QStringLiteral(ZLKW_SYSTEM_7Z_LIBRARY);

QByteArray sha256(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    file.open(QIODevice::ReadOnly);
    hash.addData(&file);
    return hash.result().toHex();
}

QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// A shop server as the job finds it: a real Firebird database, the real
// tools and 7-Zip library, signed in to the stand-in service as demo.
class UploadJobRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FirebirdDatabase::create(dir.filePath(u"Data/SHOP.FDB"_s), 3000);
        dir.writeAnsi(u"System.ini"_s, u"[DataBase]\r\nFile=Data/SHOP.FDB\r\n"_s);
        QFile::copy(SystemLibrary, dir.filePath(u"7z.so"_s));
        programState.AppPath = dir.path();
        programState.LocalDataBaseFile = dir.filePath(u"Data/SHOP.FDB"_s);
        state.LoginName = u"demo"_s;
        state.BackDir = dir.filePath(u"BackUp/"_s);
        QDir().mkpath(state.BackDir);
        state.objectNames = SplitFileName(programState.LocalDataBaseFile);
        const QString firebird = FirebirdTools::instanceDirectory({}).value_or(QString());
        state.Gfix = FirebirdTools::gfix(firebird);
        state.Gbak = FirebirdTools::gbak(firebird);
    }

    void startService(const QString &limitMb = u"50"_s)
    {
        service.addAccount(u"demo"_s, u"demo123"_s, limitMb, u"翎舟示范超市"_s);
        // Some tests count the day's uploads: one day whatever the hour.
        service.keepToOneDay();
        service.start(true);
        configure(service.address());
    }

    void configure(const QString &address)
    {
        dir.writeUtf8(u"zlkw.ini"_s,
                      u"[Server]\nServer="_s + address + u"\n[Vendor]\nDownloadBase="_s + service.httpBase()
                          + u"\nSevenZipSha256="_s + QString::fromLatin1(sha256(SystemLibrary)) + u'\n');
    }

    void signIn()
    {
        module.ReConnectDataBase();
        QString message;
        QDateTime date;
        ASSERT_TRUE(TClientRuleClient(module.ServiceConnection())
                        .CheckUser(u"demo"_s, TQivSystem().PowerEncry(u"demo123demo"_s, u"quilt"_s),
                                   WorkstationId::current(), message, programState.SignInStatus, date));
    }

    bool upload(const QString &type = UploadJob::ManualType)
    {
        return UploadJob({state, view, messages, program, module, programState, dir.programFile()}).RunUpload(type);
    }

    QStringList storedArchives() const
    {
        return QDir(service.dataDirectory() + u"/archives/demo"_s).entryList(QDir::Files);
    }

    QStringList workFiles() const { return QDir(state.BackDir).entryList(QDir::Files); }

    // The one entry of a stored archive, extracted by the real 7zz.
    QByteArray extracted(const QString &archive) const
    {
        return run(u"7zz"_s, {u"e"_s, u"-so"_s, service.dataDirectory() + u"/archives/demo/"_s + archive});
    }

    StandinService service;
    HostDirectory dir;
    UploadState state;
    RecordingJobView view;
    RecordingMessageBox messages;
    FakeProgramControl program;
    ProgramState programState;
    TConnectionModule module{messages, dir.programFile()};
};

TEST_F(UploadJobRun, UploadsTheCopyOfTheDatabase)
{
    startService();
    signIn();
    EXPECT_TRUE(upload());
    const QStringList stored = storedArchives();
    ASSERT_EQ(stored.size(), 1);
    static const QRegularExpression name(uR"(^demo \d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d SHOP\.FDB\.7z$)"_s);
    EXPECT_TRUE(name.match(stored.front()).hasMatch()) << stored.front().toStdString();
    EXPECT_EQ(extracted(stored.front()), dir.read(u"Data/SHOP.FDB"_s));
    EXPECT_TRUE(workFiles().isEmpty());

    EXPECT_EQ(view.events, QStringList({u"panel"_s, u"busy"_s, u"full"_s, u"reload"_s, u"end"_s}));
    EXPECT_EQ(view.infos.front(), u"上传前的准备！"_s);
    EXPECT_TRUE(view.infos.contains(u"上传数据大小验证！"_s));
    EXPECT_EQ(view.balloons.back(), u"数据成功上传！"_s);
    EXPECT_EQ(view.pauses, QList<int>{1000});
    EXPECT_TRUE(messages.texts().isEmpty());

    const MemTable log = MemTable::fromPacket(
        TLogRuleClient(module.ServiceConnection()).GetVByUserName(u"demo"_s).value_or(QByteArray()));
    ASSERT_EQ(log.rowCount(), 1);
    EXPECT_EQ(log.text(0, u"F_TYPE"_s), u"手动上传"_s);
    EXPECT_EQ(log.text(0, u"F_CLIENTPATH"_s), programState.LocalDataBaseFile);
    EXPECT_EQ(log.text(0, u"F_REMARK"_s), QString());
}

// An archive damaged after it was written (a bad sector under BackUp/) is
// found when the job reads it back: the job ends with the packing message
// and the reason, and nothing is stored or left behind. The damage strikes
// when the packing's progress text is cleared, just before the check.
TEST_F(UploadJobRun, StoresNoArchiveThatDoesNotReadBack)
{
    startService();
    signIn();
    const struct
    {
        const char *name;
        std::function<void(QByteArray &)> damage;
        QStringList messages; // any one of them
    } cases[] = {
        {"a flipped byte",
         [](QByteArray &bytes) { bytes[40] = static_cast<char>(~bytes[40]); },
         {u"压缩文件出现错误:压缩文件校验失败（CRC 错误）"_s, u"压缩文件出现错误:压缩文件的数据已损坏"_s}},
        {"cut off",
         [](QByteArray &bytes) { bytes.truncate(bytes.size() - 100); },
         {u"压缩文件出现错误:SHOP.FDB 不是有效的 7z 压缩文件"_s, u"压缩文件出现错误:压缩文件不完整"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype shownBefore = messages.texts().size();
        view.onDescription = [&](const QString &text) {
            QFile archive(state.FDBRarPath);
            if (!text.isEmpty() || state.FDBRarPath.isEmpty() || !archive.open(QIODevice::ReadWrite))
                return;
            QByteArray bytes = archive.readAll();
            c.damage(bytes);
            archive.resize(0);
            archive.write(bytes);
        };
        EXPECT_FALSE(upload());
        ASSERT_EQ(messages.texts().size(), shownBefore + 1);
        EXPECT_TRUE(c.messages.contains(messages.texts().back())) << messages.texts().back().toStdString();
        EXPECT_TRUE(storedArchives().isEmpty());
        EXPECT_TRUE(workFiles().isEmpty());
        state.FDBRarPath.clear();
    }
}

// The backup is proven by restoring it: the stored archive's .gbk, given
// to gbak -c, gives a database with the same rows as the shop's.
TEST_F(UploadJobRun, UploadsAVerifiedBackupThatRestores)
{
    startService();
    signIn();
    state.IsCheckDataBase = true;
    EXPECT_TRUE(upload(UploadJob::AutomaticType));
    const QStringList stored = storedArchives();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(stored.front().endsWith(u" SHOP.gbk.7z"_s));

    const QTemporaryDir restore;
    QFile gbk(restore.filePath(u"SHOP.gbk"_s));
    ASSERT_TRUE(gbk.open(QIODevice::WriteOnly));
    gbk.write(extracted(stored.front()));
    gbk.close();
    run(state.Gbak, {u"-c"_s, gbk.fileName(), restore.filePath(u"RESTORED.FDB"_s)});
    EXPECT_EQ(FirebirdDatabase::dumpRows(restore.filePath(u"RESTORED.FDB"_s)),
              FirebirdDatabase::dumpRows(programState.LocalDataBaseFile));
    EXPECT_TRUE(workFiles().isEmpty());
}

TEST_F(UploadJobRun, KeepsAnArchiveAboveTheLimit)
{
    startService(u"0.01"_s);
    signIn();
    EXPECT_FALSE(upload());
    EXPECT_EQ(messages.texts(), QStringList{u"您上传的文件压缩之后不能超过0.01MB 。\r联系翎舟软件进行升级！"_s});
    EXPECT_TRUE(storedArchives().isEmpty());
    EXPECT_TRUE(workFiles().isEmpty());
    EXPECT_EQ(view.events.back(), u"end"_s);
}

TEST_F(UploadJobRun, LetsTheServicesRefusalOfAFourthUploadReachTheStarter)
{
    startService();
    signIn();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(upload());
        service.advanceClock(1s);
    }
    EXPECT_THROW(upload(), Exception);
    EXPECT_EQ(storedArchives().size(), 3);
    EXPECT_TRUE(workFiles().isEmpty());
}

// The connection is cut while the archive travels: the service stores
// nothing and counts nothing; the next job succeeds.
TEST_F(UploadJobRun, StoresNothingWhenTheConnectionIsLostDuringTheUpload)
{
    startService();
    {
        // Cut inside the upload's first message, which alone is some 30 KB.
        const TcpRelay cutting(service.port(), 20'000);
        configure(u"127.0.0.1:"_s + QString::number(cutting.port()));
        signIn();
        EXPECT_THROW(upload(), Exception);
        module.CloseServiceConnection();
    }
    EXPECT_TRUE(storedArchives().isEmpty());
    EXPECT_TRUE(workFiles().isEmpty());
    configure(service.address());
    signIn();
    int automatic = -1;
    int manual = -1;
    TLogRuleClient(module.ServiceConnection()).GetTodayUploadTimes(u"demo"_s, automatic, manual);
    EXPECT_EQ(automatic + manual, 0);
    EXPECT_TRUE(upload());
    EXPECT_EQ(storedArchives().size(), 1);
}

TEST_F(UploadJobRun, EndsTheProgramForAnAccountTheServiceNoLongerKnows)
{
    startService();
    signIn();
    state.LoginName = u"gone"_s;
    EXPECT_FALSE(upload());
    EXPECT_EQ(messages.texts(), QStringList{u"服务端已经无法找到对应用户！将强制退出。"_s});
    EXPECT_EQ(program.terminations, 1);
    EXPECT_EQ(view.events, QStringList{u"end"_s});
}

// The library is downloaded when it is missing, and used only when its
// SHA-256 is the pinned one.
TEST_F(UploadJobRun, FetchesAMissingLibraryAndChecksIt)
{
    QFile::remove(dir.filePath(u"7z.so"_s));
    QDir().mkpath(service.downloadDirectory());
    QFile::copy(SystemLibrary, service.downloadDirectory() + u"/7z.so"_s);
    startService();
    signIn();
    EXPECT_TRUE(upload());
    EXPECT_EQ(sha256(dir.filePath(u"7z.so"_s)), sha256(SystemLibrary));
}

TEST_F(UploadJobRun, RefusesADownloadedLibraryThatIsNotThePinnedOne)
{
    QFile::remove(dir.filePath(u"7z.so"_s));
    QDir().mkpath(service.downloadDirectory());
    QFile::copy(SystemLibrary, service.downloadDirectory() + u"/7z.so"_s);
    startService();
    dir.writeUtf8(u"zlkw.ini"_s,
                  u"[Server]\nServer="_s + service.address() + u"\n[Vendor]\nDownloadBase="_s + service.httpBase()
                      + u"\nSevenZipSha256=0000\n"_s);
    signIn();
    EXPECT_THROW(upload(), Exception) << "no archive to read: the starter shows its error";
    EXPECT_EQ(messages.texts(), QStringList{u"下载数据出错!\r7z.so校验失败，未使用。"_s});
    EXPECT_FALSE(QFile::exists(dir.filePath(u"7z.so"_s)));
    EXPECT_TRUE(storedArchives().isEmpty());
}

// The site lacks the library, or answers without end: the download's
// message, and no file of it is left.
TEST_F(UploadJobRun, ShowsTheDownloadsMessageWhenTheLibraryCannotBeFetched)
{
    const TestWebServer flooding([](const QByteArray &) { return TestWebServer::flooding(128 * 1024 * 1024); });
    QFile::remove(dir.filePath(u"7z.so"_s));
    startService();
    for (const QString &site : {service.httpBase(), flooding.url(QString())}) {
        SCOPED_TRACE(site.toStdString());
        messages = RecordingMessageBox();
        dir.writeUtf8(u"zlkw.ini"_s,
                      u"[Server]\nServer="_s + service.address() + u"\n[Vendor]\nDownloadBase="_s + site + u'\n');
        signIn();
        EXPECT_THROW(upload(), Exception);
        EXPECT_EQ(messages.texts(), QStringList{u"下载数据出错!"_s});
        EXPECT_FALSE(QFile::exists(dir.filePath(u"7z.so"_s)));
        EXPECT_FALSE(QFile::exists(dir.filePath(u"7z.so.download"_s)));
        EXPECT_TRUE(storedArchives().isEmpty());
    }
}

TEST_F(UploadJobRun, EndsWithThePackingMessageForABrokenLibrary)
{
    dir.writeBytes(u"7z.so"_s, "not a library");
    startService();
    signIn();
    EXPECT_FALSE(upload());
    EXPECT_EQ(messages.texts(), QStringList{u"压缩文件出现错误:Error loading library 7z.so"_s});
    EXPECT_TRUE(storedArchives().isEmpty());
    EXPECT_TRUE(workFiles().isEmpty());
}

// Packing never makes an archive without the database in it.
TEST_F(UploadJobRun, RefusesToPackAMissingSnapshot)
{
    startService();
    state.FBackUpDBPath = state.BackDir + u"BackUp.qivdb"_s;
    UploadJob::Values values;
    try {
        UploadJob({state, view, messages, program, module, programState, dir.programFile()})
            .CompressBackUp(false, values);
        FAIL() << "an archive was made of nothing";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), u"找不到要压缩的文件："_s + state.FBackUpDBPath);
    }
    EXPECT_TRUE(workFiles().isEmpty());
}

// Another job (the window's, or zlkw-tool from cron) holds the work
// folder: this one says so and touches nothing, not even the leftovers;
// once the other has ended, the next job runs.
TEST_F(UploadJobRun, LeavesTheWorkFolderToAJobAlreadyRunning)
{
    startService();
    signIn();
    dir.writeBytes(u"BackUp/BackUp.qivdb"_s, "the other job's copy");
    QProcess otherJob;
    otherJob.start(u"flock"_s, {u"-o"_s, dir.filePath(u"BackUp.lock"_s), u"-c"_s, u"echo held; exec sleep 30"_s});
    ASSERT_TRUE(otherJob.waitForReadyRead(5000));

    EXPECT_FALSE(upload());
    EXPECT_EQ(messages.texts(), QStringList{u"另一个上传任务正在运行中！请等它完成后再上传。"_s});
    EXPECT_EQ(dir.read(u"BackUp/BackUp.qivdb"_s), "the other job's copy");
    EXPECT_TRUE(view.events.isEmpty());
    EXPECT_TRUE(storedArchives().isEmpty());

    otherJob.kill();
    otherJob.waitForFinished();
    EXPECT_TRUE(upload());
    EXPECT_EQ(storedArchives().size(), 1);
    EXPECT_TRUE(workFiles().isEmpty());
}

// The work files hold the whole database: while the job runs they are the
// owner's alone, in a folder only the owner may enter.
TEST_F(UploadJobRun, KeepsTheWorkFilesToTheirOwner)
{
    startService();
    signIn();
    state.IsCheckDataBase = true;
    QFile::setPermissions(state.BackDir, QFile::permissions(state.BackDir) | QFile::ReadOther | QFile::ExeOther);
    QStringList modes;
    view.onInfo = [&](const QString &info) {
        if (info != u"上传数据大小验证！"_s)
            return;
        const QDir folder(state.BackDir);
        modes.append(u"BackUp/ "_s + QString::number(QFile::permissions(state.BackDir) & 0x7777, 16));
        for (const QString &file : folder.entryList(QDir::Files))
            modes.append(file + u' ' + QString::number(QFile::permissions(folder.filePath(file)) & 0x7777, 16));
    };
    EXPECT_TRUE(upload());
    // Qt's flags: 0x7000 the owner's read, write and execute bits, 0x0700 the same for the current user.
    EXPECT_EQ(modes, QStringList({u"BackUp/ 7700"_s, u"BackUp.qivdb 6600"_s, u"SHOP.FDB 6600"_s, u"SHOP.gbk 6600"_s}));
}

// The archive's entry carries the database's own time, not the time of
// the copy or of the backup made from it.
TEST_F(UploadJobRun, StampsTheEntryWithTheDatabasesTime)
{
    startService();
    signIn();
    const QDateTime written(QDate(2026, 3, 4), QTime(5, 6, 7));
    for (const bool checking : {false, true}) {
        QFile database(programState.LocalDataBaseFile);
        ASSERT_TRUE(database.open(QIODevice::ReadWrite));
        ASSERT_TRUE(database.setFileTime(written, QFileDevice::FileModificationTime));
        database.close();
        state.IsCheckDataBase = checking;
        ASSERT_TRUE(upload());
        service.advanceClock(1s);
        const QStringList stored = storedArchives();
        const QString listing = QString::fromUtf8(
            run(u"7zz"_s, {u"l"_s, u"-slt"_s, service.dataDirectory() + u"/archives/demo/"_s + stored.back()}));
        EXPECT_TRUE(listing.contains(u"Modified = 2026-03-04 05:06:07"_s)) << listing.toStdString();
    }
}

} // namespace
