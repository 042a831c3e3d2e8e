#include "common/Exception.h"

#include "service/datapacket/DataPacket.h"
#include "service/datapacket/DataPacketFormat.h"
#include "service/datapacket/DataPacketReader.h"
#include "service/datapacket/DataPacketWriter.h"

#include "methods/ReceivedUpload.h"

#include "standin/UploadDelta.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Serves a packet in pieces of at most PieceLength bytes and notes the
// largest run of bytes anyone gathered from it.
class PiecewiseInput final : public DataPacketInput
{
public:
    static constexpr std::int64_t PieceLength = 4096;

    // Keeps a reference to the bytes, so the array must outlive this object and must not be a
    // temporary.
    explicit PiecewiseInput(const QByteArray &bytes)
        : m_bytes(bytes)
    {
    }

    std::int64_t size() const override { return m_bytes.size(); }
    std::int64_t position() const override { return m_position; }
    QByteArray take(std::int64_t count) override
    {
        largestTake = std::max(largestTake, count);
        const QByteArray part = m_bytes.mid(m_position, count);
        m_position += count;
        return part;
    }
    void pass(std::int64_t count, const Sink &sink) override
    {
        while (count > 0) {
            const std::int64_t piece = std::min(count, PieceLength);
            sink(QByteArray::fromRawData(m_bytes.constData() + m_position, piece));
            m_position += piece;
            count -= piece;
        }
    }

    std::int64_t largestTake = 0;

private:
    const QByteArray &m_bytes;
    std::int64_t m_position = 0;
};

class StandinReceivedUpload : public ::testing::Test
{
protected:
    // The callable gives read() its file from the store under shop01, the same directory that
    // filesLeft() lists.
    ReceivedUpload receive(DataPacketInput &packet)
    {
        return ReceivedUpload::read(packet, [this] { return archives.receive(u"shop01"_s); });
    }
    ReceivedUpload receive(const QByteArray &bytes)
    {
        // This buffer is gone when the function returns, so the upload handed back must not depend
        // on the packet any more.
        DataPacketBuffer packet(bytes);
        return receive(packet);
    }
    // The archive as it would be stored.
    QByteArray stored(ReceivedUpload &upload)
    {
        QFile file(upload.file->commit(u"stored.7z"_s));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
    // Hidden files are listed too, so a leftover whose name begins with a dot is also noticed. A
    // directory that doesn't exist gives an empty list.
    QStringList filesLeft() const
    {
        return QDir(directory.filePath(u"shop01"_s)).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Must stay declared before archives, which is built from its path and destroyed before the
    // directory is removed.
    QTemporaryDir directory;
    ArchiveStore archives{directory.path()};
};

// The one-row Delta of data-packet.md §9.1 (360 bytes).
const QByteArray WorkedExample = QByteArray::fromHex("9619E0BD01000000180000000800010000000300000032010A465F555345524E"
                                                     "414D4501004900000001000557494454480200020014000C465F434C49454E54"
                                                     "50415448020049000000010005574944544802000200F4010A465F46494C4553"
                                                     "495A45120005000000020008444543494D414C53020002000200055749445448"
                                                     "02000200200006465F46494C4504004B00000001000753554254595045020049"
                                                     "00070042696E617279000A465F46494C454E414D450100490000000100055749"
                                                     "44544802000200320006465F5459504501004900000001000557494454480200"
                                                     "0200140004665F49500100490000000100055749445448020002001E0008465F"
                                                     "52454D41524B010049000000010005574944544802000200C80001000D444154"
                                                     "415345545F44454C5441040002000100000004005004D5C5C8FD0B00443A5C64"
                                                     "625C612E66646220020000000000000000000000000000125003000000010203"
                                                     "04612E377A026462");

TEST_F(StandinReceivedUpload, ReadsTheWorkedExample)
{
    // Guards the example itself: fromHex() skips characters that aren't hex digits, so a typing
    // error would otherwise pass without a message.
    ASSERT_EQ(WorkedExample.size(), 360);
    ReceivedUpload upload = receive(WorkedExample);
    EXPECT_EQ(upload.userName, u"张三"_s);
    EXPECT_EQ(upload.clientPath, u"D:\\db\\a.fdb"_s);
    EXPECT_EQ(upload.fileSize, 125'000);
    EXPECT_EQ(upload.fileName, u"a.7z"_s);
    EXPECT_EQ(upload.type, u"db"_s);
    // A null QString equals an empty one, so this accepts either.
    EXPECT_EQ(upload.ip, QString());
    EXPECT_EQ(upload.remark, QString());
    EXPECT_EQ(upload.fileBytes(), 3);
    EXPECT_EQ(stored(upload), QByteArray::fromHex("010203"));
}

// The archive goes from the arriving packet to its file piece by piece:
// nothing near its size is ever gathered, and a refused packet leaves no
// file behind.
TEST_F(StandinReceivedUpload, WritesTheArchiveAsItArrivesAndLeavesNothingWhenRefused)
{
    // At 3 MiB the archive is 768 times PieceLength, so gathering it whole, or even one full piece
    // of it, would break the limit on largestTake.
    QByteArray archive(3 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < archive.size(); ++i)
        archive[i] = static_cast<char>(i * 7 % 251);
    const QByteArray packet = UploadDelta(u"shop01"_s, u"a.7z"_s, archive).packet();
    {
        PiecewiseInput input(packet);
        ReceivedUpload upload = receive(input);
        EXPECT_LT(input.largestTake, PiecewiseInput::PieceLength);
        EXPECT_EQ(upload.fileBytes(), archive.size());
        EXPECT_EQ(stored(upload), archive);
    }
    EXPECT_EQ(filesLeft(), QStringList{u"stored.7z"_s});
    // Clears the committed file away, so that the checks below can expect an empty directory.
    QFile::remove(directory.filePath(u"shop01/stored.7z"_s));

    // Both faults lie at the very end of the packet. Read from front to back, they come to light
    // when nearly all of the archive has passed, so a file already begun has to be removed again.
    for (const QByteArray &broken : {packet.left(packet.size() - 20), QByteArray(packet + "trailing")}) {
        PiecewiseInput input(broken);
        EXPECT_THROW(receive(input), Exception);
        EXPECT_EQ(filesLeft(), QStringList());
    }
    // The returned upload is a temporary and is destroyed at the end of this statement, so an
    // uncommitted file must be gone by the next line.
    receive(packet); // received, never stored
    EXPECT_EQ(filesLeft(), QStringList());
}

TEST_F(StandinReceivedUpload, CutsTextsAtTheirNul)
{
    UploadDelta delta(u"shop01"_s, u"a.7z"_s, "7z");
    delta.clientPath = u"D:\\数据\\DATA.FDB"_s;
    delta.fileSize = 31'400;
    delta.type = u"自动上传"_s;
    delta.ip.clear();
    const ReceivedUpload upload = receive(delta.packet());
    EXPECT_EQ(upload.clientPath, u"D:\\数据\\DATA.FDB"_s);
    EXPECT_EQ(upload.fileSize, 31'400);
    EXPECT_EQ(upload.type, u"自动上传"_s);
    // midas writes an empty string as one NUL byte.
    EXPECT_EQ(upload.ip, QString());
    EXPECT_EQ(upload.remark, QString());

    DataPacket packet = DataPacketReader::read(delta.packet());
    // The length of 10 is needed because the constructor would otherwise stop at the NUL itself:
    // four bytes of name, the NUL and five bytes after it. Just the first four may reach fileName,
    // so the path parts behind the NUL have no effect.
    packet.rows.front().values[4] = QByteArray("b.7z\0/../x", 10);
    EXPECT_EQ(receive(DataPacketWriter::write(packet).bytes).fileName, u"b.7z"_s);
}

TEST_F(StandinReceivedUpload, RefusesWhatIsNotOneInsertedRow)
{
    // Decoded once as a valid base; each case changes its own copy, so the faults don't add up.
    const DataPacket good = DataPacketReader::read(UploadDelta(u"shop01"_s, u"a.7z"_s, "7z").packet());
    struct Case
    {
        const char *name;
        std::function<void(DataPacket &)> change;
        QString message;
    };
    const QString malformed = u"上传数据格式错误："_s;
    for (const Case &c : {
             Case{"no delta", [](DataPacket &p) { p.properties.clear(); }, malformed + u"不是变更数据"_s},
             Case{"two rows", [](DataPacket &p) { p.rows.push_back(p.rows.front()); },
                  malformed + u"应当只有一条新增记录"_s},
             Case{"modified row", [](DataPacket &p) { p.rows.front().status = DataPacketFormat::RowModified; },
                  malformed + u"应当只有一条新增记录"_s},
             Case{"no file name",
                  [](DataPacket &p) {
                      // The field and its value are removed together, both at index 4, so the row
                      // still matches the fields and the packet can be written. What remains wrong
                      // is the missing F_FILENAME.
                      p.fields.erase(p.fields.begin() + 4);
                      p.rows.front().values.erase(p.rows.front().values.begin() + 4);
                  },
                  malformed + u"缺少字段 F_FILENAME"_s},
         }) {
        DataPacket packet = good;
        c.change(packet);
        // Written as try and catch because the message is compared too. ADD_FAILURE() is reached
        // if nothing was thrown.
        try {
            receive(DataPacketWriter::write(packet).bytes);
            ADD_FAILURE() << c.name;
        } catch (const Exception &error) {
            EXPECT_EQ(error.message(), c.message) << c.name;
        }
    }
}

TEST_F(StandinReceivedUpload, RefusesWhatIsNoDataPacket)
{
    // No bytes at all, bytes of another kind, and the worked example without its last 60 bytes.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("not a packet"), WorkedExample.left(300)}) {
        try {
            receive(bytes);
            ADD_FAILURE() << bytes.toStdString();
        } catch (const Exception &error) {
            // Either message will do for each input; other exception types aren't caught here and
            // fail the test.
            EXPECT_TRUE(error.message() == u"上传数据为空"_s || error.message().startsWith(u"上传数据格式错误："_s))
                << error.message().toStdString();
        }
    }
}

} // namespace
