// A job cut short by a dead process: the service killed while the archive
// arrives, the program killed at each stage of its job. Whatever the kill
// leaves behind, nothing half-done is stored or counted, and the next job
// uploads the database as it is then, exactly once.
#include "faults/FaultRelay.h"
#include "faults/ShopHost.h"
#include "support/FirebirdDatabase.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Some 2.5 MB of database: packing it takes long enough to be caught while it runs.
constexpr int Rows = 10'000;

const QFile::Permissions OthersAndGroup
    = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

// The headline the tool prints after a stored upload, with the counts of
// the day it reloads from the service.
const QString OneManualUploadToday = u"今日已上传：手动[1]次，自动[0]次 "_s;

class ProcessKillFaults : public ::testing::Test
{
protected:
    // The next job after a fault: exactly one stored upload, of the database
    // as it is now, and nothing left in BackUp/.
    void expectTheNextJobToUploadTheDatabaseOnce(bool checkDataBase)
    {
        const ToolRun next = host.upload();
        ASSERT_EQ(next.exitCode, 0) << next.err.toStdString() << next.out.toStdString();
        EXPECT_TRUE(next.out.contains(u"* 数据成功上传！"_s)) << next.out.toStdString();
        EXPECT_TRUE(next.out.contains(OneManualUploadToday)) << next.out.toStdString();
        const QStringList stored = host.storedFiles();
        ASSERT_EQ(stored.size(), 1) << stored.join(u", "_s).toStdString();
        EXPECT_EQ(host.logRows(), 1);
        if (checkDataBase) {
            EXPECT_TRUE(stored.front().endsWith(u" SHOP.gbk.7z"_s)) << stored.front().toStdString();
            EXPECT_EQ(host.uploadedRows(stored.front()), FirebirdDatabase::dumpRows(host.databaseFile()));
        } else {
            EXPECT_TRUE(stored.front().endsWith(u" SHOP.FDB.7z"_s)) << stored.front().toStdString();
            EXPECT_TRUE(host.extracted(stored.front()) == host.dir.read(u"Data/SHOP.FDB"_s))
                << "the stored archive holds another database than the current one";
        }
        EXPECT_EQ(host.workFiles(), QStringList());
    }

    ShopHost host{Rows};
};

// The service dies in the middle of the archive's bytes. The relay holds
// the rest back, so the kill always falls inside the upload.
TEST_F(ProcessKillFaults, ServiceKilledWhileTheArchiveArrivesStoresNothingAndTheNextJobCountsOne)
{
    host.service.start();
    {
        FaultRelay relay(host.service.port(), FaultRelay::Plan::holdRequest("TUpdateRule.UpdateFile", 20'000));
        host.configure(relay.address());
        const auto tool = host.startUpload();
        ASSERT_TRUE(relay.waitForFault(60s)) << tool->readAllStandardError().toStdString();
        host.service.kill();
        ASSERT_TRUE(tool->waitForFinished(60'000));
        EXPECT_EQ(tool->exitCode(), 1);
        EXPECT_EQ(QString::fromUtf8(tool->readAllStandardError()),
                  uploadConfirmed() + u"备份出错！\nConnection Closed Gracefully.\n"_s);
    }
    EXPECT_EQ(host.storedFiles(), QStringList()) << "not even a temporary file";
    EXPECT_EQ(host.logRows(), 0);
    EXPECT_EQ(host.workFiles(), QStringList());

    // Back on the same data directory.
    host.startService();
    expectTheNextJobToUploadTheDatabaseOnce(false);
}

struct KillPoint
{
    const char *name;
    bool checkDataBase;
    // The moment: a work file appearing in BackUp/, or the relay holding
    // the client's bytes from a marker on.
    QString fileAppears;
    QByteArray heldFrom;
    qint64 heldAfter;
    // Proof the job had not gone past the stage when it was stopped: a
    // work file still missing, a request not yet sent.
    QString fileNotYet;
    QByteArray requestNotYet;
};

void PrintTo(const KillPoint &point, std::ostream *out)
{
    *out << point.name;
}

class ProgramKillFaults : public ProcessKillFaults, public ::testing::WithParamInterface<KillPoint>
{
protected:
    // Polls for the stage's file; false when the job ended first or never got there.
    bool waitForFile(const QString &name, QProcess &tool) const
    {
        const QString path = host.backupDirectory() + u'/' + name;
        QElapsedTimer elapsed;
        elapsed.start();
        for (int round = 0; elapsed.elapsed() < 60'000; ++round) {
            if (QFileInfo::exists(path))
                return true;
            if (round % 200 == 0 && tool.waitForFinished(0))
                return false;
            QThread::usleep(200);
        }
        return false;
    }

    QString workFilesWithSizes() const
    {
        QStringList files;
        for (const QString &file : host.workFiles())
            files.append(file + u" ("_s + QString::number(QFileInfo(host.backupDirectory() + u'/' + file).size())
                         + u" bytes)"_s);
        return files.join(u", "_s);
    }
};

// The program killed (SIGKILL, with the tool it runs) at one stage of its
// job, then started again: the second job is not thrown by what the first
// left in BackUp/, and uploads the database as it is now, not a stale copy
// (a sale is committed in between).
TEST_P(ProgramKillFaults, TheNextJobUploadsTheCurrentDatabaseOnce)
{
    const KillPoint &point = GetParam();
    host.service.start();
    FaultRelay relay(host.service.port(),
                     point.heldFrom.isEmpty() ? FaultRelay::Plan::none()
                                              : FaultRelay::Plan::holdRequest(point.heldFrom, point.heldAfter));
    host.configure(relay.address(), point.checkDataBase);
    const auto tool = host.startUpload();
    if (point.fileAppears.isEmpty()) {
        ASSERT_TRUE(relay.waitForFault(60s)) << tool->readAllStandardError().toStdString();
    } else {
        ASSERT_TRUE(waitForFile(point.fileAppears, *tool)) << tool->readAllStandardError().toStdString();
    }

    // Stopped first, so that what the kill leaves is what the test saw.
    ShopHost::signalGroup(*tool, SIGSTOP);
    const QString leftBehind = workFilesWithSizes();
    RecordProperty("left_behind", leftBehind.toStdString());
    SCOPED_TRACE("left in BackUp/ by the killed job: " + leftBehind.toStdString());
    if (!point.fileNotYet.isEmpty()) {
        EXPECT_FALSE(host.workFiles().contains(point.fileNotYet)) << "killed too late";
    }
    if (!point.requestNotYet.isEmpty()) {
        EXPECT_FALSE(relay.clientBytes().contains(point.requestNotYet)) << "killed too late";
    }
    // What the job left holds the database: its owner's alone.
    EXPECT_EQ(QFile::permissions(host.backupDirectory()) & OthersAndGroup, QFile::Permissions());
    for (const QString &file : host.workFiles()) {
        EXPECT_EQ(QFile::permissions(host.backupDirectory() + u'/' + file) & OthersAndGroup, QFile::Permissions())
            << file.toStdString();
    }
    ShopHost::signalGroup(*tool, SIGKILL);
    ASSERT_TRUE(tool->waitForFinished(30'000));
    EXPECT_EQ(tool->exitStatus(), QProcess::CrashExit);
    EXPECT_FALSE(host.workFiles().isEmpty()) << "the next job starts among the leftovers";
    EXPECT_EQ(host.storedFiles(), QStringList());
    EXPECT_EQ(host.logRows(), 0);

    host.addSale(Rows + 1);
    host.configure(host.service.address(), point.checkDataBase);
    expectTheNextJobToUploadTheDatabaseOnce(point.checkDataBase);
}

// The archive is the work file named like the database (BackUp/SHOP.FDB);
// the snapshot is BackUp/BackUp.qivdb, gbak's backup BackUp/SHOP.gbk.
INSTANTIATE_TEST_SUITE_P(
    Stages, ProgramKillFaults,
    ::testing::Values(
        KillPoint{"database_copied", true, u"BackUp.qivdb"_s, {}, 0, u"SHOP.gbk"_s, "TClientRule.GetCurDateTime"},
        KillPoint{"backing_up_with_gbak", true, u"SHOP.gbk"_s, {}, 0, u"SHOP.FDB"_s, "TClientRule.GetCurDateTime"},
        KillPoint{"packing", false, u"SHOP.FDB"_s, {}, 0, {}, "TClientRule.GetCurDateTime"},
        KillPoint{"packed_and_asking_the_service_time", false, {}, "TClientRule.GetCurDateTime", 0, {}, {}},
        KillPoint{"uploading_the_archive", false, {}, "TUpdateRule.UpdateFile", 20'000, {}, {}}),
    [](const auto &test) { return std::string(test.param.name); });

} // namespace
