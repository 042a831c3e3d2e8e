#include "common/Exception.h"

#include "service/MemTable.h"
#include "service/UploadRecord.h"
#include "service/datapacket/DataPacketError.h"
#include "service/datapacket/DataPacketWriter.h"
#include "service/datasnap/DbxVariant.h"
#include "service/datasnap/StreamSource.h"

#include "support/HostDirectory.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A failed open is recorded without ending the test; the result is then empty, so the comparison
// fails as well.
QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(ZLKW_FIXTURES_DIR "/packets/") + QLatin1StringView(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QByteArray::fromHex(file.readAll().replace(' ', "").replace('\n', ""));
}

QByteArray readAll(StreamSource &source)
{
    QByteArray bytes;
    while (source.remaining() > 0)
        bytes += source.read(1000);
    return bytes;
}

UploadRecord workedExample(const HostDirectory &dir)
{
    dir.writeBytes(u"a.7z"_s, QByteArray("\x01\x02\x03"));
    UploadRecord record;
    record.userName = u"张三"_s;
    record.clientPath = u"D:\\db\\a.fdb"_s;
    // Counted in ten-thousandths of a megabyte: 125'000 stands for 12.5 MB.
    record.fileSize = 125'000;
    record.archivePath = dir.filePath(u"a.7z"_s);
    record.fileName = u"a.7z"_s;
    record.uploadType = u"db"_s;
    return record;
}

// The worked example of data-packet.md §9.1, whose f_IP and F_REMARK were
// never assigned and so are null.
TEST(UploadRecord, WritesTheDeltaByteForByteAsTheWorkedExample)
{
    const HostDirectory dir;
    DataPacket delta = workedExample(dir).delta(3);
    // The record would write its unset texts as assigned empty strings, one NUL byte each, so both
    // columns are made null by hand to match the fixture.
    delta.rows[0].values[6] = PacketValue::Null{};
    delta.rows[0].values[7] = PacketValue::Null{};
    const DataPacketWriter::Written written = DataPacketWriter::write(delta);
    // The written packet lacks the archive's content; the three bytes go in at the offset
    // reported, matching the length given to delta().
    const QByteArray bytes = written.bytes.left(written.externalBlobOffset) + "\x01\x02\x03"
        + written.bytes.mid(written.externalBlobOffset);
    EXPECT_EQ(bytes, fixture("upload-delta.hex"));
}

TEST(UploadRecord, StreamsTheArchiveIntoTheVariant)
{
    const HostDirectory dir;
    UploadRecord record = workedExample(dir);
    record.ip = u"192.168.1.20"_s;
    const auto stream = record.deltaStream();
    const QByteArray bytes = readAll(*stream);
    EXPECT_EQ(stream->size(), bytes.size());

    const std::optional<QByteArray> packet = DbxVariant::toByteArray(bytes);
    ASSERT_TRUE(packet.has_value());
    const MemTable table = MemTable::fromPacket(*packet);
    ASSERT_EQ(table.rowCount(), 1);
    EXPECT_EQ(table.value(0, u"F_FILE"_s).toByteArray(), QByteArray("\x01\x02\x03"));
    EXPECT_EQ(table.text(0, u"F_IP"_s), u"192.168.1.20"_s);
    EXPECT_EQ(table.text(0, u"F_REMARK"_s), QString()) << "assigned empty: one NUL byte, read as empty";
    // The explicit length keeps the NUL, which a plain C string would lose.
    EXPECT_TRUE(packet->endsWith(QByteArray("\x01\x00", 2)));
}

TEST(UploadRecord, KeepsStringsAsMidasStoresThem)
{
    const HostDirectory dir;
    UploadRecord record = workedExample(dir);
    // The first 25 characters take two bytes each and fill the 50 exactly.
    record.fileName = u"店铺数据库二零二六年十二月十一日二十一时六分十六秒完整备份文件.gbk.7z"_s;
    record.remark = u"检测通过   "_s;
    record.fileSize = 123'456; // 12.3456 MB keeps 12.34
    const MemTable table = MemTable::fromPacket(*DbxVariant::toByteArray(readAll(*record.deltaStream())));
    EXPECT_EQ(table.text(0, u"F_FILENAME"_s), u"店铺数据库二零二六年十二月十一日二十一时六分十六秒"_s)
        << "cut to 50 bytes, between characters";
    EXPECT_EQ(table.text(0, u"F_REMARK"_s), u"检测通过"_s);
    // Cut, not rounded: rounding 12.3456 would give 12.35, or 123'500.
    EXPECT_EQ(table.currency(0, u"F_FILESIZE"_s), 123'400);
}

TEST(UploadRecord, SendsAnEmptyArchiveAsNull)
{
    const HostDirectory dir;
    dir.writeBytes(u"empty.7z"_s, QByteArray());
    UploadRecord record = workedExample(dir);
    record.archivePath = dir.filePath(u"empty.7z"_s);
    const MemTable table = MemTable::fromPacket(*DbxVariant::toByteArray(readAll(*record.deltaStream())));
    EXPECT_TRUE(table.isNull(0, u"F_FILE"_s));
    // A missing archive, unlike an empty one, already fails when the stream is opened.
    record.archivePath = dir.filePath(u"missing.7z"_s);
    EXPECT_THROW(record.deltaStream(), Exception);
}

// The archive's length has four bytes in the packet: an archive of 4 GiB
// or more is refused rather than sent with its length cut.
TEST(UploadRecord, RefusesAnArchiveTooLargeForTheLengthOfItsField)
{
    const HostDirectory dir;
    const UploadRecord record = workedExample(dir);
    EXPECT_NO_THROW(DataPacketWriter::write(record.delta(0xFFFFFFFFLL)));
    EXPECT_THROW(DataPacketWriter::write(record.delta(0x100000000LL)), DataPacketError);
}

} // namespace
