/*
 * Pins down the text form of the DES encipherment: PowerEncry gives upper-case hex and PowerDecry
 * reads it back, while EncryStr and DecryStr work on the raw bytes. The tests cover zero padding,
 * the fitting of keys to eight bytes, and which malformed input is tolerated or refused. Refusals
 * arrive as exceptions, whose messages are compared.
 */
#include "common/DesCipher.h"
#include "common/Exception.h"
#include "common/TPowerDes.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Five bytes, so every test that uses it also relies on short keys being extended.
const QByteArray Key = "quilt";

// Gives the message of the Exception thrown by the call, or an empty string if nothing was thrown.
// Other exception types pass through.
QString failureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const Exception &error) {
        return error.message();
    }
    return {};
}

// Reference cipher texts were made with OpenSSL's DES-ECB over the value
// zero-padded to whole blocks (see tests/fixtures/README.md).
TEST(PowerDes, MatchesTheReferenceCipherTexts)
{
    const TPowerDes des;
    EXPECT_EQ(des.PowerEncry("demo123demo", Key), "D2D7E44648539A47ACAE4A4135333DBA");
    EXPECT_EQ(des.PowerEncry("SYSDBA", Key), "1206E11291415B32");
    EXPECT_EQ(des.PowerDecry("D2D7E44648539A47ACAE4A4135333DBA", Key), "demo123demo");
}

TEST(PowerDes, PadsToWholeBlocksOnly)
{
    const TPowerDes des;
    struct Case
    {
        int plainLength;
        int hexLength;
    };
    // Each block of 8 bytes begun costs 16 hex digits: 8 bytes need one block and gain no extra
    // padding block, 9 need two.
    for (const Case c : {Case{0, 0}, Case{1, 16}, Case{7, 16}, Case{8, 16}, Case{9, 32}, Case{16, 32}, Case{17, 48}}) {
        const QByteArray plain(c.plainLength, 'x');
        const QByteArray hex = des.PowerEncry(plain, Key);
        EXPECT_EQ(hex.size(), c.hexLength) << c.plainLength;
        EXPECT_EQ(des.PowerDecry(hex, Key), plain) << c.plainLength;
    }
}

TEST(PowerDes, RefusesATrailingZeroByteButKeepsInnerOnes)
{
    const TPowerDes des;
    // The explicit length 4 keeps the zero byte in the array. Such a text is refused because its
    // last byte could not be told from padding.
    EXPECT_EQ(failureOf([&] { des.EncryStr(QByteArray("abc\0", 4), Key); }), u"错误：最后一个字符为空！"_s);
    const QByteArray inner("a\0b", 3);
    EXPECT_EQ(des.DecryStr(des.EncryStr(inner, Key), Key), inner);
}

TEST(PowerDes, StripsEveryTrailingZeroOnDeciphering)
{
    const TPowerDes des;
    // "ab", the six zero bytes of its padding, then a whole block of zeros.
    QByteArray raw = des.EncryStr("ab", Key);
    // Blocks are enciphered independently, so one made separately with the same key, written out
    // to eight bytes, can be appended. Its highest byte goes first.
    const std::uint64_t zeroBlock = DesCipher({'q', 'u', 'i', 'l', 't', 0, 0, 0}).encryptBlock(0);
    for (int shift = 56; shift >= 0; shift -= 8)
        raw.append(static_cast<char>(zeroBlock >> shift));
    EXPECT_EQ(des.DecryStr(raw, Key), "ab");
}

TEST(PowerDes, BringsTheKeyToEightBytes)
{
    const TPowerDes des;
    const QByteArray plain = "value";
    const QByteArray reference = des.PowerEncry(plain, "12345678");
    EXPECT_EQ(des.PowerEncry(plain, "12345678and more"), reference) << "cut after byte 8";
    EXPECT_EQ(des.PowerEncry(plain, "02345679"), reference) << "parity bits ignored ('1'^1, '8'^1)";
    EXPECT_EQ(des.PowerEncry(plain, "quilt"), des.PowerEncry(plain, QByteArray("quilt\0\0\0", 8)))
        << "short keys are zero-extended";
    EXPECT_EQ(des.PowerEncry(plain, QByteArray()), des.PowerEncry(plain, QByteArray(8, '\0')))
        << "an empty key is eight zero bytes";
}

TEST(PowerDes, ReadsHexAsTheStoredFormAllows)
{
    const TPowerDes des;
    // Eight characters fill exactly one block, so the additions below leave a 17th digit or two
    // spare bytes.
    const QByteArray upper = des.PowerEncry("password", Key);
    struct Case
    {
        const char *name;
        QByteArray hex;
    };
    for (const Case &c :
         {Case{"lower case", upper.toLower()}, Case{"odd last character ignored, even if not hex", upper + "Z"},
          Case{"partial block ignored", upper + "ABCD"}}) {
        EXPECT_EQ(des.PowerDecry(c.hex, Key), "password") << c.name;
    }
    EXPECT_EQ(des.PowerDecry("", Key), "");
    EXPECT_EQ(des.PowerEncry("", Key), "");
}

TEST(PowerDes, RefusesNonHexPairs)
{
    const TPowerDes des;
    for (const QByteArray &hex : {QByteArray("12 4"), QByteArray("GG"), QByteArray("0x12"), QByteArray("1-")}) {
        EXPECT_EQ(failureOf([&] { des.PowerDecry(hex, Key); }), u"错误：不是十六进制的字符串！"_s) << hex.constData();
    }
}

} // namespace
