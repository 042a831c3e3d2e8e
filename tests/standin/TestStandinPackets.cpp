/*
 * Writes packets with the service's AccountPacket and UploadLogPacket, reads them back with
 * DataPacketReader and compares the result with fixed expectations. expectFields() checks the
 * field descriptions in their order; the tests then check the row values, for text down to the
 * encoded bytes.
 */
#include "service/datapacket/DataPacketFormat.h"
#include "service/datapacket/DataPacketReader.h"

#include "methods/AccountPacket.h"
#include "methods/UploadLogPacket.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct FieldShape
{
    QByteArray name;
    std::uint32_t typeWord;
    std::int64_t width; // -1: no WIDTH property
};

// The counts must agree before the loop indexes both lists. The ASSERT leaves this helper, not the
// test that called it.
void expectFields(const DataPacket &packet, const std::vector<FieldShape> &shapes)
{
    ASSERT_EQ(packet.fields.size(), shapes.size());
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const PacketField &field = packet.fields[i];
        EXPECT_EQ(field.name, shapes[i].name);
        EXPECT_EQ(field.typeWord, shapes[i].typeWord) << field.name.toStdString();
        const PacketProperty *width = field.property("WIDTH");
        // A field without WIDTH counts as -1. The fallback passed to integer() is -2, so that a
        // WIDTH without a usable number is not mistaken for a missing one.
        EXPECT_EQ(width ? width->integer(-2) : -1, shapes[i].width) << field.name.toStdString();
        // A provider writes its properties as Int32 (data-packet.md §4.2).
        if (width) {
            EXPECT_EQ(width->typeWord, 0x00010004U);
        }
    }
}

// Type words from data-packet.md §2: ZSTRING 0x0049000n, BCD 0x00050012,
// INT 0x00010004, TIMESTAMP 0x00080008, FLOATIEEE 0x00040008.
TEST(StandinAccountPacket, DescribesTheAccountAsAProviderWould)
{
    Account account;
    account.name = u"shop01"_s;
    account.clientName = u"张三超市"_s;
    // Amounts are scaled by 10,000: 50 * 10'000 = 500,000 stands for 50.00, the same scale that
    // toCurrency() is compared with below.
    account.limitSize = 50 * 10'000;
    const QByteArray bytes = AccountPacket::write(account);
    const DataPacket packet = DataPacketReader::read(bytes);
    expectFields(packet,
                 {{"f_username", 0x00490001, 20}, {"F_CLIENTNAME", 0x00490001, 100}, {"F_LIMITSIZE", 0x00050012, 18}});
    EXPECT_EQ(packet.fields[2].property("DECIMALS")->integer(0), 2);
    ASSERT_EQ(packet.rows.size(), 1U);
    EXPECT_EQ(packet.rows[0].status, 0);
    EXPECT_EQ(std::get<QByteArray>(packet.rows[0].values[0]), "shop01");
    // The text is GBK, two bytes for each of these characters: four characters make eight bytes.
    EXPECT_EQ(std::get<QByteArray>(packet.rows[0].values[1]), QByteArray::fromHex("D5C5C8FDB3ACCAD0"));
    // 50.00 with precision 18 and 2 places: digit 14 (the 5) in byte 9.
    EXPECT_TRUE(bytes.endsWith(QByteArray::fromHex("1202"
                                                   "00000000000000"
                                                   "50"
                                                   "0000000000000000")));
    EXPECT_EQ(std::get<Bcd>(packet.rows[0].values[2]).toCurrency(), 50 * 10'000);
}

TEST(StandinAccountPacket, HasNoRowForAnUnknownAccount)
{
    const DataPacket packet = DataPacketReader::read(AccountPacket::write(std::nullopt));
    // An unknown account still gets the full field description; what tells it apart is the missing
    // row.
    EXPECT_EQ(packet.fields.size(), 3U);
    EXPECT_TRUE(packet.rows.empty());
}

TEST(StandinUploadLogPacket, DeliversTheLogGridsFieldsInOrder)
{
    // The values are given by position, so their order must follow the members of UploadLogEntry.
    // The 123 ms in the time and the overlong type text are there for the checks on values 1 and
    // 7.
    UploadLogEntry entry{7,
                         QDateTime(QDate(2024, 1, 15), QTime(12, 30, 45, 123)),
                         u"张三"_s,
                         u"13800000000"_s,
                         u"PC-01"_s,
                         u"D:\\db\\a.fdb"_s,
                         u"/srv/a.7z"_s,
                         u"手动上传手动上传"_s,
                         1048576.0,
                         QString(),
                         u"10.0.0.9"_s};
    const DataPacket packet = DataPacketReader::read(UploadLogPacket::write({entry}));
    // The last digit of the string type word is 1 for widths up to 200 here and 2 for the width of
    // 500, which is more than one length byte can count (255).
    expectFields(packet,
                 {{"F_AUTOID", 0x00010004, -1},
                  {"F_DATE", 0x00080008, -1},
                  {"F_USERNAME", 0x00490001, 20},
                  {"F_MOVETEL", 0x00490001, 20},
                  {"F_CLIENTNAME", 0x00490001, 100},
                  {"F_CLIENTPATH", 0x00490002, 500},
                  {"F_SERVERPATH", 0x00490002, 500},
                  {"F_TYPE", 0x00490001, 10},
                  {"F_FILESIZE", 0x00040008, -1},
                  {"F_REMARK", 0x00490001, 200},
                  {"F_IP", 0x00490001, 100}});
    ASSERT_EQ(packet.rows.size(), 1U);
    const std::vector<FieldValue> &values = packet.rows[0].values;
    // std::get throws if the variant holds another type, so these lines check the type of each
    // value along with its content.
    EXPECT_EQ(std::get<std::int64_t>(values[0]), 7);
    // data-packet.md §6.5: 2024-01-15 12:30:45.123 is 63 841 005 045 123 ms.
    EXPECT_EQ(std::get<double>(values[1]), 63'841'005'045'123.0);
    EXPECT_EQ(std::get<QByteArray>(values[2]), QByteArray::fromHex("D5C5C8FD"));
    EXPECT_EQ(std::get<QByteArray>(values[5]), "D:\\db\\a.fdb");
    // Cut to the width at a character boundary: five characters of two bytes.
    EXPECT_EQ(std::get<QByteArray>(values[7]), QByteArray::fromHex("CAD6B6AFC9CFB4ABCAD6"));
    EXPECT_EQ(std::get<double>(values[8]), 1048576.0);
    // A provider writes an empty string with length 0.
    EXPECT_EQ(std::get<QByteArray>(values[9]), QByteArray());
}

} // namespace
