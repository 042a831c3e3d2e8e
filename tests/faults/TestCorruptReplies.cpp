// Replies damaged on their way during a real job of zlkw-tool: a data
// packet whose bytes were changed, a byte stream that is not the protocol
// at all. The job ends with a clear message, stores and counts nothing,
// and the next job over a sound connection counts exactly one.
#include "service/datasnap/DbxRow.h"

#include "faults/FaultRelay.h"
#include "faults/ShopHost.h"
#include "support/DataSnapScript.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int Rows = 3000;

struct DamagedReply
{
    const char *name;
    FaultRelay::Plan plan;
    // The tool's error output starts with it.
    QString message;
};

void PrintTo(const DamagedReply &c, std::ostream *out)
{
    *out << c.name;
}

class CorruptReplyFaults : public ::testing::TestWithParam<DamagedReply>
{
protected:
    ShopHost host{Rows};
};

TEST_P(CorruptReplyFaults, EndsTheJobWithAMessageAndCountsNothing)
{
    host.service.start();
    {
        FaultRelay relay(host.service.port(), GetParam().plan);
        host.configure(relay.address());
        const ToolRun job = host.upload();
        EXPECT_TRUE(relay.hasStruck());
        EXPECT_EQ(job.exitCode, 1);
        EXPECT_TRUE(job.err.startsWith(uploadConfirmed() + GetParam().message)) << job.err.toStdString();
    }
    EXPECT_EQ(host.storedFiles(), QStringList());
    EXPECT_EQ(host.logRows(), 0);
    EXPECT_EQ(host.workFiles(), QStringList());

    host.configure(host.service.address());
    const ToolRun next = host.upload();
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
    EXPECT_TRUE(next.out.contains(u"今日已上传：手动[1]次，自动[0]次 "_s)) << next.out.toStdString();
    EXPECT_EQ(host.storedFiles().size(), 1);
    EXPECT_EQ(host.logRows(), 1);
}

// The first data packet of the tool's connection is the account's
// (GetByUserName, the job's first call); its version bytes are damaged.
// The garbage replaces the service's answer to the upload's first request,
// after the archive has been made.
INSTANTIATE_TEST_SUITE_P(
    Replies, CorruptReplyFaults,
    ::testing::Values(
        DamagedReply{"damaged_account_packet", FaultRelay::Plan::corruptReply(QByteArray("\x96\x19\xE0\xBD", 4), 4),
                     u"备份出错！\nInvalid data packet: version 65535.65535 is not supported (offset 8)\n"_s},
        DamagedReply{"garbage_instead_of_the_upload_reply",
                     FaultRelay::Plan::answerGarbage("TUpdateRule.UpdateFile",
                                                     QByteArray("\x00\xFF\x13\x88 not the protocol \x80\x81", 24)),
                     u"备份出错！\nUnexpected byte at position: "_s}),
    [](const auto &test) { return std::string(test.param.name); });

// The service has stored the upload when the log's reload after it meets
// garbage: the job succeeded, and the tool says so with exit code 0 and a
// warning, so that no script uploads the same data again.
TEST(StoredUploadFaults, ReportsAStoredUploadWhoseLogCannotBeReloadedAsDone)
{
    ShopHost host{Rows};
    host.service.start();
    FaultRelay relay(host.service.port(),
                     FaultRelay::Plan::answerGarbage("TLogRule.GetVByUserName", QByteArray("\x00\xFF garbage", 10)));
    host.configure(relay.address());
    const ToolRun job = host.upload();
    EXPECT_TRUE(relay.hasStruck());
    EXPECT_EQ(job.exitCode, 0) << job.err.toStdString();
    EXPECT_TRUE(job.out.contains(u"* 数据成功上传！"_s)) << job.out.toStdString();
    EXPECT_TRUE(
        job.err.startsWith(uploadConfirmed() + u"warning: the upload is stored, but its log could not be reloaded: "_s))
        << job.err.toStdString();
    EXPECT_EQ(host.storedFiles().size(), 1);
    EXPECT_EQ(host.logRows(), 1);
    EXPECT_EQ(host.workFiles(), QStringList());
}

// A service that says it stored the upload when it has the archive's first
// segment only, never asking for the rest: nothing is stored, and the job
// must not say it was.
TEST(ShortUploadFaults, CountsAnUploadTheServiceDidNotTakeWholeAsFailed)
{
    ShopHost host{20'000};
    host.service.start();
    // UpdateFile's reply row: the stream parameter, then the result true.
    DbxRowWriter stored;
    stored.addNull();
    stored.addBoolean(true);
    // The upload record's field names travel only in the upload's first segment.
    FaultRelay relay(host.service.port(),
                     FaultRelay::Plan::answerGarbage("F_CLIENTPATH", DataSnapScript::dataReply(stored.bytes())));
    host.configure(relay.address());
    const ToolRun job = host.upload();
    EXPECT_TRUE(relay.hasStruck());
    EXPECT_GT(QFileInfo(host.databaseFile()).size(), 2 * 1024 * 1024);
    EXPECT_EQ(job.exitCode, 1);
    EXPECT_TRUE(job.err.startsWith(uploadConfirmed() + u"上传数据错误！请检查并重新启动上传程序\n"_s))
        << job.err.toStdString();
    EXPECT_FALSE(job.out.contains(u"数据成功上传"_s)) << job.out.toStdString();
    EXPECT_EQ(host.storedFiles(), QStringList());
    EXPECT_EQ(host.logRows(), 0);
    EXPECT_EQ(host.workFiles(), QStringList());
}

// A Windows host system writes its locations in GBK with backslashes; a
// path of characters whose GBK bytes are valid UTF-8 as well (系统 is
// CF B5 CD B3) was read as "ϵͳ" and the relative path was not found.
TEST(HostLocationFaults, UploadsTheDatabaseAtAWindowsHostsChineseRelativeLocation)
{
    ShopHost host{Rows};
    host.dir.writeBytes(u"Data/系统/SHOP.FDB"_s, host.dir.read(u"Data/SHOP.FDB"_s));
    host.dir.writeAnsi(u"System.ini"_s, u"[DataBase]\r\nFile=Data\\系统\\SHOP.FDB\r\n"_s);
    host.startService();
    const ToolRun job = host.upload();
    EXPECT_EQ(job.exitCode, 0) << job.err.toStdString();
    const QStringList stored = host.storedFiles();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(host.extracted(stored.front()) == host.dir.read(u"Data/系统/SHOP.FDB"_s));
    ASSERT_EQ(host.logRows(), 1);
    EXPECT_EQ(host.log().front().clientPath, host.dir.filePath(u"Data/系统/SHOP.FDB"_s));
}

} // namespace
