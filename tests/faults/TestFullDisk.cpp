// The work directory BackUp/ on a file system that fills up during the
// job: a real tmpfs of a chosen size mounted there (root only).
#include "backup/CommonUnt.h"
#include "backup/sevenzip/T7zInArchive.h"

#include "faults/ShopHost.h"
#include "support/TmpfsMount.h"
#include "support/FirebirdDatabase.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int Rows = 20'000;
constexpr qint64 Page = 4096;

qint64 roundedToPages(qint64 bytes)
{
    return (bytes + Page - 1) / Page * Page;
}

struct FullDisk
{
    const char *name;
    bool checkDataBase;
    // Room in BackUp/ beyond the database's own size (negative: less).
    qint64 roomBeyondTheCopy;
    int exitCode;
    // The messages, <db> and <backup> standing for the database and BackUp/.
    QStringList messages;
    // What is stored in the end: nothing, or the copy with the remark
    // of a failed backup.
    int stored;
    QString remark;
};

void PrintTo(const FullDisk &c, std::ostream *out)
{
    *out << c.name;
}

class FullDiskFaults : public ::testing::TestWithParam<FullDisk>
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a tmpfs needs root; CI runs the tests as root";
        shop = std::make_unique<ShopHost>(Rows);
    }

    std::unique_ptr<ShopHost> shop;
};

// The archive of these 3.5 MB is some 160 KB, gbak's backup some 900 KB: a
// few pages beyond the copy leave no room for the archive, and 400 KB leave
// room for the archive but not for gbak's backup.
TEST_P(FullDiskFaults, EndsWithTheMessageAndLeavesNothingBehind)
{
    const FullDisk &c = GetParam();
    ShopHost &host = *shop;
    QDir().mkpath(host.backupDirectory());
    const qint64 databaseBytes = QFileInfo(host.databaseFile()).size();
    const TmpfsMount full(host.backupDirectory(), roundedToPages(databaseBytes + c.roomBeyondTheCopy));
    if (!full.isMounted())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << full.error().toStdString();
    host.startService(c.checkDataBase);

    const ToolRun job = host.upload();
    EXPECT_EQ(job.exitCode, c.exitCode) << job.out.toStdString();
    QString expected = uploadConfirmed() + c.messages.join(u'\n') + u'\n';
    expected.replace(u"<db>"_s, host.databaseFile()).replace(u"<backup>"_s, host.backupDirectory());
    EXPECT_EQ(job.err, expected);
    EXPECT_EQ(host.workFiles(), QStringList());
    const QStringList stored = host.storedFiles();
    ASSERT_EQ(stored.size(), c.stored) << stored.join(u", "_s).toStdString();
    const auto log = host.log();
    ASSERT_EQ(log.size(), static_cast<std::size_t>(c.stored));
    if (c.stored == 1) {
        EXPECT_TRUE(stored.front().endsWith(u" SHOP.FDB.7z"_s)) << stored.front().toStdString();
        // gfix and gbak have attached to the copy, so its header differs
        // from the database's; the sales are the same.
        EXPECT_EQ(host.uploadedRows(stored.front()), FirebirdDatabase::dumpRows(host.databaseFile()));
        EXPECT_EQ(log.front().remark, c.remark);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FullDiskFaults,
    ::testing::Values(
        FullDisk{"no_room_for_the_copy",
                 false,
                 -1024 * 1024,
                 1,
                 {u"文件异常:Cannot copy \"<db>\" to \"<backup>/BackUp.qivdb\". "
                  u"Failure to write block: No space left on device"_s},
                 0,
                 {}},
        FullDisk{"no_room_for_the_archive", false, 2 * Page, 1, {u"压缩文件出现错误:No space left on device"_s}, 0, {}},
        // gbak gives up (its question for another volume goes
        // unanswered); the job goes on with the plain copy.
        FullDisk{"no_room_for_gbaks_backup",
                 true,
                 400 * 1024,
                 0,
                 {u"备份数据失败！ 将上传备份前的数据"_s, u"失败原因：磁盘空间不足"_s},
                 1,
                 u"备份数据库失败"_s}),
    [](const auto &test) { return std::string(test.param.name); });

// What gbak does on a full disk, without root: a tool that asks a question
// reads the end of its input at once, and fails, instead of waiting for an
// answer that never comes. (timeout only ends the test if it would wait.)
TEST(ToolInputFaults, AToolAskingAQuestionReadsTheEndOfItsInput)
{
    QString output;
    EXPECT_FALSE(RunCommand(u"timeout"_s,
                            {u"20"_s, u"sh"_s, u"-c"_s, u"printf 'Name: '; read answer; echo \"[$answer]\"; exit 7"_s},
                            output));
    EXPECT_EQ(output, u"Name: []\r\n"_s);
}

// The restore's target folder on a file system too small: told before
// anything is written when even the backup and a database of its size do
// not fit, told as a full disk when gbak meets it; nothing left in the
// folder either way.
TEST(RestoreFullDisk, LeavesNothingBehind)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root; CI runs the tests as root";
    ShopHost host(Rows);
    host.startService(true);
    ASSERT_EQ(host.upload().exitCode, 0);
    const QString archive = host.storedArchive(host.storedFiles().front());
    T7zInArchive reader(host.dir.filePath(u"7z.so"_s), SevenZip::Format7zClassId);
    reader.OpenFile(archive);
    const auto entryBytes = static_cast<qint64>(reader.ItemSize(0));
    const struct
    {
        const char *name;
        qint64 room;
        QString reason;
        bool toldUpFront;
    } cases[] = {{"no room for the extracted backup", entryBytes / 2, u"恢复失败：磁盘空间不足："_s, true},
                 // The restored database is some four times the backup.
                 {"no room for the restored database", 2 * entryBytes + 16 * Page,
                  u"恢复失败：磁盘空间不足，gbak 未能写完恢复的数据库"_s, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = host.dir.filePath(u"Restored-"_s + QString::number(c.room));
        QDir().mkpath(folder);
        const TmpfsMount full(folder, roundedToPages(c.room));
        if (!full.isMounted())
            GTEST_SKIP() << "cannot mount a tmpfs here: " << full.error().toStdString();
        const ToolRun run = host.restore({archive, u"--to"_s, folder, u"--keep-backup"_s});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(c.reason)) << run.err.toStdString();
        EXPECT_EQ(run.err.contains(u"正在解压"_s), !c.toldUpFront) << run.err.toStdString();
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
}

} // namespace
