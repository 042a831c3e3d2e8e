/*
 * Pins the byte layout of a DataSnap row. The round-trip tests write a value with DbxRowWriter,
 * compare the bytes with a hex literal and read them back through DbxRowReader, which hands out
 * one field per next(). The caller must pick the fitting DbxValue or DbxVariant conversion, since
 * the bytes do not name the type: 60 is both the integer 0 and true. The last test feeds malformed
 * fields and expects DbxProtocolError.
 */
#include "service/datasnap/DbxProtocolError.h"
#include "service/datasnap/DbxRow.h"
#include "service/datasnap/DbxVariant.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Examples of datasnap.md §6.1-§6.4.
TEST(DbxRow, PacksIntegersByMagnitudeAndSign)
{
    // The first byte holds sign and length: 6n for zero and above, 2n for negatives, with n bytes
    // of magnitude after it, highest first. This is not two's complement: -300 is 22 01 2C, as 300
    // is 012C. Leading zero bytes are left out, so 255 takes one byte, 256 two and 0 none.
    const std::vector<std::pair<std::int64_t, const char *>> cases{{0, "60"},
                                                                   {1, "61 01"},
                                                                   {30, "61 1E"},
                                                                   {255, "61 FF"},
                                                                   {256, "62 01 00"},
                                                                   {-1, "21 01"},
                                                                   {-300, "22 01 2C"},
                                                                   {2147483647, "64 7F FF FF FF"},
                                                                   {-2147483648LL, "24 80 00 00 00"}};
    for (const auto &[value, bytes] : cases) {
        DbxRowWriter row;
        row.addInteger(value);
        EXPECT_EQ(row.bytes(), hex(bytes)) << value;
        EXPECT_EQ(DbxValue::toInteger(DbxRowReader(row.bytes()).next()), value);
    }
}

TEST(DbxRow, WritesBooleansAndNulls)
{
    DbxRowWriter row;
    row.addBoolean(true);
    row.addBoolean(false);
    row.addNull();
    EXPECT_EQ(row.bytes(), hex("60 20 C0"));
    DbxRowReader reader(row.bytes());
    EXPECT_TRUE(DbxValue::toBoolean(reader.next()));
    EXPECT_FALSE(DbxValue::toBoolean(reader.next()));
    EXPECT_EQ(reader.next().kind, DbxField::Kind::Null);
    EXPECT_TRUE(reader.atEnd());
}

TEST(DbxRow, EncodesStringsByteWiseUntilTheWideSwitch)
{
    // Characters such as é take one byte. From the first that does not fit, FF switches the rest
    // to two bytes each, high byte first. The length counts bytes, FF included: 用户名 has 1 + 3 * 2
    // = 7, hence the header 27.
    const std::vector<std::pair<QString, const char *>> cases{{QString(), "20"},
                                                              {u"abc"_s, "23 61 62 63"},
                                                              {u"aéb"_s, "23 61 E9 62"},
                                                              {u"用户名"_s, "27 FF 75 28 62 37 54 0D"},
                                                              {u"a用"_s, "24 61 FF 75 28"}};
    for (const auto &[text, bytes] : cases) {
        DbxRowWriter row;
        row.addString(text);
        EXPECT_EQ(row.bytes(), hex(bytes)) << text.toStdString();
        EXPECT_EQ(DbxValue::decodeString(DbxRowReader(row.bytes()).next().payload), text);
    }
    DbxRowWriter longRow;
    longRow.addString(QString(40, u'x'));
    // 40 bytes are too many for the one-byte header, so 10 comes first and the length follows in
    // two bytes.
    EXPECT_EQ(longRow.bytes().left(3), hex("10 00 28"));
    EXPECT_EQ(DbxValue::decodeString(DbxRowReader(longRow.bytes()).next().payload), QString(40, u'x'));
}

TEST(DbxRow, EncodesWallClockTimesWithMillisecondsApart)
{
    // The payload opens with an integer field of its own: milliseconds since 1970, with the
    // wall-clock time counted as if it were UTC and its fraction left out. 2024-05-06 07:08:09
    // gives 1714979289000, or 66 01 8F 4C BB 37 A8. A fraction adds four bytes of nanoseconds: 123
    // ms is 123000000, or 07 54 D4 C0. Dates before 1970 make the inner integer negative, hence
    // 26.
    const std::vector<std::pair<QDateTime, const char *>> cases{
        {QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123)), "2B 66 01 8F 4C BB 37 A8 07 54 D4 C0"},
        {QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)), "27 66 01 8F 4C BB 37 A8"},
        {QDateTime(QDate(1970, 1, 1), QTime(0, 0)), "21 60"},
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), "27 26 02 02 5C 4A DC 00"}};
    for (const auto &[time, bytes] : cases) {
        DbxRowWriter row;
        row.addDateTime(time);
        EXPECT_EQ(row.bytes(), hex(bytes)) << time.toString(Qt::ISODateWithMs).toStdString();
        EXPECT_EQ(DbxValue::toDateTime(DbxRowReader(row.bytes()).next()), time);
    }
}

// The CheckUser exchange of datasnap.md §7.4.
TEST(DbxRow, BuildsAndReadsTheCheckUserRows)
{
    DbxRowWriter request;
    request.addString(u"alice"_s);
    request.addString(u"p@ss"_s);
    request.addString(u"HD-01"_s);
    // Both rows have seven slots: the four answers are null in the request, the three inputs are
    // null in the reply.
    for (int i = 0; i < 4; ++i)
        request.addNull();
    EXPECT_EQ(request.bytes(), hex("25 61 6C 69 63 65 24 70 40 73 73 25 48 44 2D 30 31 C0 C0 C0 C0"));

    DbxRowReader reply(hex("C0 C0 C0 22 4F 4B 61 1E 2B 66 01 8F 4C BB 37 A8 07 54 D4 C0 60"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(reply.next().kind, DbxField::Kind::Null);
    EXPECT_EQ(DbxValue::decodeString(reply.next().payload), u"OK"_s);
    EXPECT_EQ(DbxValue::toInteger(reply.next()), 30);
    EXPECT_EQ(DbxValue::toDateTime(reply.next()), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123)));
    EXPECT_TRUE(DbxValue::toBoolean(reply.next()));
    EXPECT_TRUE(reply.atEnd());
}

// A data packet in an OleVariant: 03, Int64 LE count, bytes (datasnap.md §8.1).
TEST(DbxRow, CarriesDataPacketsAsVariantStreams)
{
    const QByteArray packet = hex("96 19 E0 BD 01 00 00 00");
    DbxRowWriter row;
    row.addStream(DbxVariant::fromByteArray(packet), false);
    // The variant takes 1 + 8 + 8 = 17 bytes, hence 00 11. The row's length is high byte first,
    // the count inside low byte first.
    EXPECT_EQ(row.bytes(), hex("10 00 11 03 08 00 00 00 00 00 00 00 96 19 E0 BD 01 00 00 00"));
    EXPECT_EQ(DbxVariant::toByteArray(DbxRowReader(row.bytes()).next().payload), packet);

    DbxRowWriter partial;
    partial.addStream("abc", true);
    const DbxField field = DbxRowReader(partial.bytes()).next();
    EXPECT_EQ(partial.bytes(), hex("50 00 03 61 62 63"));
    // The flag given to addStream is bit 40 of the header (50 instead of 10), the bit that also
    // marks integers of zero and above.
    EXPECT_TRUE(field.positive);

    EXPECT_EQ(DbxVariant::toByteArray(DbxVariant::fromByteArray({})), std::nullopt);
    EXPECT_EQ(DbxVariant::toByteArray(hex("02 01 00 00 00")), std::nullopt);
    EXPECT_THROW(DbxVariant::toByteArray(hex("03 09 00 00 00 00 00 00 00 01")), DbxProtocolError);
    EXPECT_THROW(DbxVariant::toByteArray(hex("02 08 00 00 00 02 00 61 00")), DbxProtocolError);
}

TEST(DbxRow, RefusesFieldsThatRunPastTheRow)
{
    for (const char *bytes : {"23 61", "10 00 05 61", "45 00 00", "08 00", "22", "2A 63 01 02"}) {
        // next() and the conversion share one block, so either of them may be the one that notices
        // the bad length.
        EXPECT_THROW(
            {
                DbxRowReader reader(hex(bytes));
                const DbxField field = reader.next();
                DbxValue::toDateTime(field);
            },
            DbxProtocolError)
            << bytes;
    }
    EXPECT_THROW(DbxValue::decodeString(hex("FF 75")), DbxProtocolError);
    EXPECT_THROW(DbxValue::toInteger(DbxRowReader(hex("29 01 02 03 04 05 06 07 08 09")).next()), DbxProtocolError);
}

} // namespace
