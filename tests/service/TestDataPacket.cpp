/*
 * Checks the data packet format from bytes to table: DataPacketWriter turns a DataPacket into
 * bytes, DataPacketReader turns them back, and MemTable and DataPacketXml present the content.
 * Some packets come from hex fixtures and pin the format itself; others are built in the test,
 * written and read again, and a few are damaged by hand in between. The reader must answer damage
 * with DataPacketError, while odd but well-formed values must still load and fail, if at all, only
 * when asked for as a type they do not fit.
 */
#include "service/MemTable.h"
#include "service/datapacket/DataPacketError.h"
#include "service/datapacket/DataPacketFormat.h"
#include "service/datapacket/DataPacketReader.h"
#include "service/datapacket/DataPacketWriter.h"
#include "service/datapacket/DataPacketXml.h"

#include <QFile>

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;
using namespace DataPacketFormat;

namespace {

// Spaces and line breaks only make the hex file readable and are dropped. A file that does not
// open fails the test but still yields empty bytes, so later checks fail along with it.
QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(ZLKW_FIXTURES_DIR "/packets/") + QLatin1StringView(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QByteArray::fromHex(file.readAll().replace(' ', "").replace('\n', ""));
}

// Builds a field whose type word carries code, size and flags, and repeats the size as the width
// property. For Varying fields the size is that of the length prefix, not of the value: a "S"
// field with 1 can hold up to 255 bytes.
PacketField field(const char *name, int code, int size, std::uint32_t flags = 0)
{
    return {name, typeWord(code, size, flags), 0, {PacketProperty::int32(WidthProperty, size)}};
}

// data-packet.md §9.1, read back.
TEST(DataPacket, ReadsTheUploadDeltaFixture)
{
    const DataPacket packet = DataPacketReader::read(fixture("upload-delta.hex"));
    ASSERT_EQ(packet.fields.size(), 8u);
    EXPECT_TRUE(packet.isDelta());
    EXPECT_EQ(packet.fields[2].name, "F_FILESIZE");
    EXPECT_EQ(packet.fields[2].property(DecimalsProperty)->integer(0), 2);
    ASSERT_EQ(packet.rows.size(), 1u);
    EXPECT_EQ(packet.rows[0].status, RowNew);

    const MemTable table = MemTable::fromPacket(fixture("upload-delta.hex"));
    // Field names are found whatever their case; the lookups below mix spellings on purpose. A
    // null value is reported by isNull, whereas an unknown field throws.
    EXPECT_EQ(table.text(0, u"f_username"_s), u"张三"_s);
    EXPECT_EQ(table.text(0, u"F_CLIENTPATH"_s), u"D:\\db\\a.fdb"_s);
    EXPECT_EQ(table.currency(0, u"F_FileSize"_s), 125'000);
    EXPECT_EQ(table.value(0, u"F_FILE"_s).toByteArray(), QByteArray("\x01\x02\x03"));
    EXPECT_TRUE(table.isNull(0, u"F_IP"_s));
    EXPECT_TRUE(table.isNull(0, u"F_REMARK"_s));
    EXPECT_THROW(table.text(0, u"F_MISSING"_s), Exception);
}

// Every type a provider may use for the account record and the log.
TEST(DataPacket, RoundTripsEveryReadableType)
{
    DataPacket packet;
    packet.fields = {field("I1", TypeInt, 1),
                     field("I2", TypeInt, 2),
                     field("I4", TypeInt, 4),
                     field("I8", TypeInt, 8),
                     field("U4", TypeUInt, 4),
                     field("B", TypeBool, 2),
                     field("F", TypeFloat, 8),
                     field("D", TypeDate, 4),
                     field("T", TypeTime, 4),
                     field("TS", TypeTimeStamp, 8),
                     field("S", TypeZString, 1, Varying),
                     field("L", TypeZString, 2, Varying),
                     field("W", TypeUnicode, 2, Varying),
                     field("BL", TypeBytes, 4, Varying),
                     field("BCD", TypeBcd, BcdWireLength),
                     field("FMT", TypeFmtBcd, BcdWireLength),
                     field("SQ", TypeSqlTimeStamp, SqlTimeStampLength)};
    PacketRow row;
    // Values stand in the order of packet.fields and each has the type its field reads back as,
    // since the rows are compared with == below. 300 bytes for L need its two-byte length, and
    // 4000000000 for U4 does not fit a signed 32-bit integer.
    row.values = {std::int64_t{-5},
                  std::int64_t{-300},
                  std::int64_t{70000},
                  std::int64_t{1} << 40,
                  std::int64_t{4000000000},
                  std::int64_t{1},
                  1048576.0,
                  std::int64_t{739000},
                  std::int64_t{45045123},
                  63841005045123.0,
                  QByteArray("\xD5\xC5\xC8\xFD"),
                  QByteArray(300, 'p'),
                  u"宽字符"_s,
                  QByteArray("\x00\x01", 2),
                  Bcd::fromCurrency(125'000, 32, 2),
                  Bcd::fromCurrency(-10'000, 18, 4),
                  PacketValue::SqlTimeStamp{2024, 1, 15, 12, 30, 45, 123}};
    // The second row is null in every field, so each type is also tested without a value.
    packet.rows = {row, PacketRow{0, std::vector<FieldValue>(packet.fields.size(), PacketValue::Null{})}};

    const QByteArray bytes = DataPacketWriter::write(packet).bytes;
    EXPECT_EQ(bytes.mid(4, 2), QByteArray("\x02\x00", 2)) << "type codes above 11 make it version 2";
    const DataPacket read = DataPacketReader::read(bytes);
    ASSERT_EQ(read.rows.size(), 2u);
    EXPECT_EQ(read.rows[0].values, row.values);
    EXPECT_EQ(read.rows[1].values, packet.rows[1].values);

    const MemTable table = MemTable::fromPacket(bytes);
    // The four bytes are the GBK encoding of the expected name; the packet keeps raw bytes and the
    // table decodes them.
    EXPECT_EQ(table.text(0, u"s"_s), u"张三"_s);
    EXPECT_EQ(table.value(0, u"ts"_s).toDateTime(), QDateTime(QDate(2024, 1, 15), QTime(12, 30, 45, 123)));
    // DATE counts days so that 693 594 is 1899-12-30.
    EXPECT_EQ(table.value(0, u"d"_s).toDate(), QDate(1899, 12, 30).addDays(739000 - 693594));
    // currency() scales plain numbers by 10'000: 1048576.0 becomes 10'485'760'000 and -300 becomes
    // -3'000'000. BCD fields arrive at the same scale.
    EXPECT_EQ(table.currency(0, u"F"_s), 10'485'760'000);
    EXPECT_EQ(table.currency(0, u"FMT"_s), -10'000);
    EXPECT_EQ(table.currency(0, u"I2"_s), -3'000'000);
    EXPECT_TRUE(table.value(0, u"B"_s).toBool());
}

// 2024-01-15 12:30:45.123 is the double 63 841 005 045 123.0 (§6.5).
TEST(DataPacket, CountsTimeStampsFromYearOne)
{
    DataPacket packet;
    packet.fields = {field("F_DATE", TypeTimeStamp, 8)};
    packet.rows = {PacketRow{0, {63841005045123.0}}};
    const QByteArray bytes = DataPacketWriter::write(packet).bytes;
    // The only field of the only row ends the packet, so its last eight bytes are the double,
    // lowest byte first.
    EXPECT_TRUE(bytes.endsWith(QByteArray::fromHex("80C1C2361208CD42")));
}

// A provider that wrote BCD at its declared width rather than 18 bytes is
// read on the second attempt.
TEST(DataPacket, ReadsBcdAtItsDeclaredWidthWhenEighteenBytesDoNotFit)
{
    DataPacket packet;
    packet.fields = {field("F_LIMITSIZE", TypeBcd, BcdWireLength), field("N", TypeInt, 4)};
    packet.rows = {PacketRow{0, {Bcd::fromCurrency(500'000, 18, 2), std::int64_t{7}}}};
    QByteArray bytes = DataPacketWriter::write(packet).bytes;
    // Declare 10 bytes and keep only 10 of the value.
    const qsizetype typeAt = bytes.indexOf("F_LIMITSIZE") + 11;
    // The type word follows the eleven letters of the name, and its low byte is the size. The
    // packet ends with four bytes of N, so the eight bytes before them are the tail of the 18-byte
    // value. What stays is 12 02, seven zero bytes and 50; the digit byte lost after it was 00, so
    // the value still reads 50.00.
    bytes[typeAt] = 10;
    bytes.remove(bytes.size() - 4 - 8, 8);
    const MemTable table = MemTable::fromPacket(bytes);
    EXPECT_EQ(table.currency(0, u"F_LIMITSIZE"_s), 500'000);
    EXPECT_EQ(table.value(0, u"N"_s).toInt(), 7);
}

TEST(DataPacket, HidesOriginalAndDeletedRowsOfANormalPacket)
{
    DataPacket packet;
    packet.fields = {field("N", TypeInt, 4)};
    // Each row carries its own number, so the table shows which ones survive: 2 and 4 stay, in
    // packet order, while 1 and 3 are left out.
    packet.rows = {PacketRow{RowOriginal, {std::int64_t{1}}}, PacketRow{RowModified, {std::int64_t{2}}},
                   PacketRow{RowDeleted, {std::int64_t{3}}}, PacketRow{RowUnmodified, {std::int64_t{4}}}};
    const MemTable table = MemTable::fromPacket(DataPacketWriter::write(packet).bytes);
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.value(0, u"n"_s).toInt(), 2);
    EXPECT_EQ(table.value(1, u"n"_s).toInt(), 4);
    // Empty bytes make an empty table here, although DataPacketReader itself refuses them, as the
    // cut at length zero below shows.
    EXPECT_EQ(MemTable::fromPacket({}).rowCount(), 0);
}

TEST(DataPacket, RefusesMalformedPackets)
{
    const QByteArray good = fixture("upload-delta.hex");
    // Cut anywhere, the packet must be refused, never read past its end.
    for (qsizetype length = 0; length < good.size(); ++length)
        EXPECT_THROW(DataPacketReader::read(good.left(length)), DataPacketError) << length;

    struct Case
    {
        const char *name;
        qsizetype offset;
        QByteArray bytes;
    };
    // Each case overwrites bytes in place, so the length stays right and the changed value alone
    // must cause the refusal. The row count becomes 2147483647, the largest signed 32-bit number,
    // which the few bytes left cannot hold.
    for (const Case &c : {Case{"magic", 0, "\x97"}, Case{"version", 4, "\x04"}, Case{"row offset", 22, "\x33"},
                          Case{"row count", 14, "\xFF\xFF\xFF\x7F"}, Case{"ADT field", 0x25, "\x0C"},
                          Case{"string length", 0x135, "\xFF"}, Case{"header size", 8, "\x10"}}) {
        QByteArray bad = good;
        bad.replace(c.offset, c.bytes.size(), c.bytes);
        EXPECT_THROW(DataPacketReader::read(bad), DataPacketError) << c.name;
    }
    EXPECT_THROW(DataPacketReader::read(good + '\0'), DataPacketError) << "trailing byte";
}

// Found by the fuzz target: a SQL timestamp field whose hour reads 65535
// overflowed the arithmetic of its XML text. Odd values must come out as
// text (or an invalid date), never as undefined behaviour.
TEST(DataPacket, WritesOutlandishTimeStampsAsText)
{
    const DataPacket packet = DataPacketReader::read(fixture("sql-timestamp-overflow.hex"));
    EXPECT_TRUE(DataPacketXml::write(packet).contains("F_TYPE=\""));

    DataPacket stamps;
    stamps.fields = {field("TS", TypeTimeStamp, 8)};
    // Neither a NaN nor 1e300 is a moment in time. Both survive writing and reading, the XML shows
    // the number itself, and the table returns an invalid date instead of throwing; only
    // currency() throws.
    stamps.rows = {PacketRow{0, {std::numeric_limits<double>::quiet_NaN()}}, PacketRow{0, {1e300}}};
    const QByteArray bytes = DataPacketWriter::write(stamps).bytes;
    EXPECT_TRUE(DataPacketXml::write(DataPacketReader::read(bytes)).contains("TS=\"1e+300\""));
    const MemTable table = MemTable::fromPacket(bytes);
    EXPECT_FALSE(table.dateTime(0, u"TS"_s).isValid());
    EXPECT_FALSE(table.dateTime(1, u"TS"_s).isValid());
    EXPECT_THROW(table.currency(1, u"TS"_s), Exception);

    // Also found by the fuzz target: a 64-bit integer beyond a Currency's range.
    DataPacket integers;
    integers.fields = {field("N", TypeInt, 8)};
    // Scaled by 10'000 this is about 1.4e21, while a signed 64-bit integer ends near 9.2e18, so
    // the multiplication must be refused rather than wrap.
    integers.rows = {PacketRow{0, {std::int64_t{144117697750518103}}}};
    EXPECT_THROW(MemTable::fromPacket(DataPacketWriter::write(integers).bytes).currency(0, u"N"_s), Exception);
}

} // namespace
