// The job's work folder BackUp/ holds files of fixed names (BackUp.qivdb,
// <name>.gbk, and the archive named like the database). A database that
// lies in that folder, or whose name is one of those names, must never be
// copied over, packed over or deleted as a work file; and two jobs in one
// host directory must never share the folder. Real zlkw-tool processes,
// real Firebird databases, the real 7-Zip library, the stand-in service.
#include "faults/FaultRelay.h"
#include "faults/ShopHost.h"
#include "support/FirebirdDatabase.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int Rows = 3000;

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

struct Placement
{
    const char *name;
    // Where System.ini says the database is, relative to the program.
    QString location;
    bool checkDataBase;
    // The tool's error output, after the question it answers itself.
    QString message;
};

void PrintTo(const Placement &placement, std::ostream *out)
{
    *out << placement.name;
}

class WorkFolderSafety : public ::testing::TestWithParam<Placement>
{
protected:
    // The shop's database moved to location, System.ini naming it there.
    void placeDatabase(const QString &location)
    {
        host.dir.writeBytes(location, host.dir.read(u"Data/SHOP.FDB"_s));
        QFile::remove(host.databaseFile());
        host.dir.writeAnsi(u"System.ini"_s, u"[DataBase]\r\nFile="_s + location + u"\r\n"_s);
    }

    ShopHost host{Rows};
};

// Before, each of these ended with "数据成功上传！" and exit code 0, and the
// database was gone (written over by the archive or deleted as a work
// file) or an archive of a half-overwritten file was stored.
TEST_P(WorkFolderSafety, RefusesAndLeavesTheDatabaseAsItWas)
{
    const Placement &placement = GetParam();
    const QByteArray database = host.dir.read(u"Data/SHOP.FDB"_s);
    placeDatabase(placement.location);
    host.startService(placement.checkDataBase);

    const ToolRun job = host.upload();
    EXPECT_EQ(job.exitCode, 1) << job.out.toStdString();
    EXPECT_EQ(job.err, uploadConfirmed() + QString(placement.message).replace(u"<dir>"_s, host.dir.path()))
        << job.err.toStdString();
    EXPECT_EQ(sha256(host.dir.read(placement.location)), sha256(database)) << "the database was changed";
    EXPECT_EQ(host.storedFiles(), QStringList());
    EXPECT_EQ(host.logRows(), 0);
}

QString refusedInside(const QString &location)
{
    return u"数据库文件 <dir>"_s + location + u" 位于备份工作目录 <dir>BackUp/ 中，上传会覆盖或删除它。\n"_s
        + u"请将数据库移出该目录后再上传。\n"_s;
}

QString refusedSameFile(const QString &workFile)
{
    return u"压缩文件出现错误:工作文件 <dir>"_s + workFile + u" 与 <dir>"_s + workFile
        + u" 是同一个文件，为保护数据已停止。\n"_s;
}

INSTANTIATE_TEST_SUITE_P(Databases, WorkFolderSafety,
                         ::testing::Values(Placement{"named_like_the_archive_inside", u"BackUp/SHOP.FDB"_s, false,
                                                     refusedInside(u"BackUp/SHOP.FDB"_s)},
                                           Placement{"named_like_the_copy_inside", u"BackUp/BackUp.qivdb"_s, false,
                                                     refusedInside(u"BackUp/BackUp.qivdb"_s)},
                                           Placement{"named_like_the_backup_inside", u"BackUp/SHOP.gbk"_s, true,
                                                     refusedInside(u"BackUp/SHOP.gbk"_s)},
                                           // Outside the folder, the archive's name is the copy's name.
                                           Placement{"named_like_the_copy_outside", u"Data/BackUp.qivdb"_s, false,
                                                     refusedSameFile(u"BackUp/BackUp.qivdb"_s)},
                                           // Outside the folder, the archive's name is the backup's name.
                                           Placement{"named_like_the_backup_outside", u"Data/SHOP.gbk"_s, true,
                                                     refusedSameFile(u"BackUp/SHOP.gbk"_s)}),
                         [](const auto &test) { return std::string(test.param.name); });

// Two jobs in one host directory, the second started while the first
// uploads. Before, both shared the work files, both reported success and
// both stored archives failed 7-Zip's test. Now the second says so and
// ends at once, and the first stores a sound archive of the database.
TEST(JobLock, ASecondJobLeavesTheFolderToTheFirst)
{
    ShopHost host{Rows};
    host.service.start();
    FaultRelay relay(host.service.port(), FaultRelay::Plan::delayReply("TUpdateRule.UpdateFile", 3s));
    host.configure(relay.address());
    const auto first = host.startUpload();
    ASSERT_TRUE(relay.waitForFault(60s)) << first->readAllStandardError().toStdString();

    const ToolRun second = host.upload();
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.err, uploadConfirmed() + u"另一个上传任务正在运行中！请等它完成后再上传。\n"_s);

    ASSERT_TRUE(first->waitForFinished(60'000));
    EXPECT_EQ(first->exitCode(), 0) << first->readAllStandardError().toStdString();
    const QStringList stored = host.storedFiles();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(host.extracted(stored.front()) == host.dir.read(u"Data/SHOP.FDB"_s));
    EXPECT_EQ(host.logRows(), 1);
    EXPECT_EQ(host.workFiles(), QStringList());
}

} // namespace
