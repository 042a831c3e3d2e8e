// An upload is admitted or refused before its stream is pulled: the
// account's uploads of the day, those it is running, and the room on the
// archives' disk are counted first, so that no shop can fill the disk
// with streams the service would refuse at their end.
#include "common/Exception.h"

#include "service/datasnap/DbxJsonWriter.h"
#include "service/datasnap/DbxVariant.h"

#include "support/TmpfsMount.h"
#include "standin/ScriptedClient.h"
#include "standin/ServiceProcess.h"
#include "standin/ShopSession.h"
#include "standin/UploadDelta.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using ShopSession::archiveBytes;
using ShopSession::checkUserRow;

const QString Stored = ShopSession::storedReply();
const QString LimitReached = u"Remote error: 今天已上传3次，不能再上传"_s;
const QString NoRoom = u"Remote error: 服务器磁盘空间不足，请稍后再上传"_s;
constexpr qsizetype ChunkLength = 1024 * 1024;
constexpr qsizetype InlineLength = 30'717;
constexpr qint64 MiB = 1024 * 1024;

// An upload sent up to its last chunk and held there: what the service
// has of it stays on its disk and counts as running.
class HeldUpload
{
public:
    HeldUpload(quint16 port, const QString &account, const QString &fileName, qsizetype archiveBytes)
        : m_client(port)
        , m_stream(DbxVariant::fromByteArray(
              UploadDelta(account, fileName, ShopSession::archiveBytes(archiveBytes, 7)).packet()))
    {
        m_client.open();
        const std::int64_t checkUser = m_client.prepare(u"TClientRule.CheckUser"_s);
        if (!ScriptedClient::resultRow(m_client.execute(checkUser, checkUserRow(u"secret"_s, account)))
                 .endsWith('\x60'))
            throw Exception(u"sign-in refused"_s);
        const std::int64_t handle = m_client.prepare(u"TUpdateRule.UpdateFile"_s);
        m_client.send(ShopSession::uploadExecute(handle, m_stream));
        const DbxJson reply = m_client.readMessage();
        if (reply.firstKey() != u"more_blob"_s) {
            m_firstReply = ScriptedClient::errorText(reply);
            return;
        }
        m_pulled = true;
        m_sent = InlineLength;
        while (m_stream.size() - m_sent > ChunkLength) {
            m_client.send(DbxJsonWriter::chunk(m_stream.mid(m_sent, ChunkLength), false));
            m_sent += ChunkLength;
            if (!m_client.readRaw().startsWith("{\"more_blob\""))
                throw Exception(u"the service stopped asking for chunks"_s);
        }
    }

    // Whether the service asked for the stream at all; the refusal if not.
    bool pulled() const { return m_pulled; }
    QString firstReply() const { return m_firstReply; }

    // Sends the last chunk; the reply's bytes in hex.
    QString finish()
    {
        m_client.send(DbxJsonWriter::chunk(m_stream.mid(m_sent), true));
        return QString::fromLatin1(m_client.readRaw().toHex());
    }

private:
    ScriptedClient m_client;
    QByteArray m_stream;
    qsizetype m_sent = 0;
    bool m_pulled = false;
    QString m_firstReply;
};

// Uploads started side by side by one account take the day's three
// uploads between them: a fourth is refused before its stream is pulled,
// the three are stored.
TEST(UploadAdmission, RunningUploadsCountAgainstTheDay)
{
    ServiceProcess service;
    std::vector<std::unique_ptr<HeldUpload>> uploads;
    for (int i = 0; i < 4; ++i)
        uploads.push_back(std::make_unique<HeldUpload>(service.port(), u"shop01"_s, u"a%1.7z"_s.arg(i), 3 * MiB));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(uploads[i]->pulled()) << i;
    EXPECT_FALSE(uploads[3]->pulled());
    EXPECT_EQ(uploads[3]->firstReply(), LimitReached);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(uploads[i]->finish(), Stored) << i;
    EXPECT_FALSE(QFile::exists(service.dataPath(u"archives/shop01/a3.7z"_s)));
}

// The archives on a small disk of their own (a tmpfs; root only).
class SmallDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a tmpfs needs root; CI runs the tests as root";
        service = std::make_unique<ServiceProcess>(u"[Limits]\nFreeSpaceMargin=2\n"_s);
        service->addAccount(u"shop02"_s, u"secret"_s);
        ASSERT_TRUE(QDir().mkpath(service->dataPath(u"archives"_s)));
        disk = std::make_unique<TmpfsMount>(service->dataPath(u"archives"_s), 32 * MiB);
        if (!disk->isMounted())
            GTEST_SKIP() << "cannot mount a tmpfs here: " << disk->error().toStdString();
    }

    void TearDown() override
    {
        disk.reset();
        service.reset();
    }

    qsizetype filesOf(const QString &account) const
    {
        return QDir(service->dataPath(u"archives/"_s + account)).entryList(QDir::Files | QDir::Hidden).size();
    }

    std::unique_ptr<ServiceProcess> service;
    std::unique_ptr<TmpfsMount> disk;
};

// An account with its three uploads done streams three large archives
// and holds each before its end: each is refused before a byte of it
// lands, and another shop's upload finds its room.
TEST_F(SmallDisk, AnAccountAtItsLimitCannotFillTheDisk)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(ShopSession::upload(service->port(), u"day%1.7z"_s.arg(i), archiveBytes(100'000, i), u"shop02"_s),
                  Stored);
    std::vector<std::unique_ptr<HeldUpload>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<HeldUpload>(service->port(), u"shop02"_s, u"big%1.7z"_s.arg(i), 9 * MiB));
        EXPECT_EQ(held.back()->firstReply(), LimitReached) << i;
    }
    EXPECT_EQ(filesOf(u"shop02"_s), 3);
    EXPECT_EQ(ShopSession::upload(service->port(), u"other.7z"_s, archiveBytes(9 * MiB, 8)), Stored);
}

// An upload the disk has no room for, beside the margin and what the
// uploads already running will still write, is refused before it is
// pulled; once they end, one that fits is stored.
TEST_F(SmallDisk, AnUploadWithoutRoomIsRefusedBeforeItsStream)
{
    HeldUpload running(service->port(), u"shop01"_s, u"running.7z"_s, 14 * MiB);
    ASSERT_TRUE(running.pulled());
    HeldUpload tooLarge(service->port(), u"shop02"_s, u"large.7z"_s, 18 * MiB);
    EXPECT_FALSE(tooLarge.pulled());
    EXPECT_EQ(tooLarge.firstReply(), NoRoom);
    EXPECT_EQ(filesOf(u"shop02"_s), 0);
    EXPECT_EQ(running.finish(), Stored);
    EXPECT_EQ(ShopSession::upload(service->port(), u"fits.7z"_s, archiveBytes(8 * MiB, 9), u"shop02"_s), Stored);
}

} // namespace
