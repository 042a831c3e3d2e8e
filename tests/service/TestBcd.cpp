/*
 * Pins the byte layout of Bcd and its conversion from and to Currency, an integer counting
 * ten-thousandths, so that 125'000 is 12.5. Expected values are spelled in hex: a byte for the
 * precision, a byte for the places whose top bit is the sign, then two digits a byte from the
 * left.
 */
#include "common/Exception.h"

#include "service/datapacket/Bcd.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Bytes the text leaves out stay zero, so "20 02" alone is a complete zero value; the text must
// not hold more bytes than Bcd::Bytes.
Bcd bcd(const char *hexText)
{
    const QByteArray raw = QByteArray::fromHex(QByteArray(hexText).replace(' ', ""));
    Bcd::Bytes bytes{};
    std::copy(raw.begin(), raw.end(), bytes.begin());
    return Bcd(bytes);
}

// Layouts from data-packet.md §6.4.
TEST(Bcd, LaysDigitsOutAsMidasStoresThem)
{
    EXPECT_EQ(Bcd::fromCurrency(125'000, 32, 2), bcd("20 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 12 50"));
    EXPECT_EQ(Bcd::fromCurrency(0, 32, 2), bcd("20 02"));
    EXPECT_EQ(Bcd::fromCurrency(-125'000, 32, 2), bcd("20 82 00 00 00 00 00 00 00 00 00 00 00 00 00 00 12 50"));
    EXPECT_EQ(Bcd::fromCurrency(123'456, 18, 4), bcd("12 04 00 00 00 00 00 00 12 34 56"));
}

// -9 is -0.0009, which is cut to zero and loses its sign too. 10'000'000 is 1000, while four
// digits with two places reach no further than 99.99.
TEST(Bcd, DropsDigitsBeyondItsPlaces)
{
    EXPECT_EQ(Bcd::fromCurrency(123'450, 32, 2).toString(), u"12.34"_s);
    EXPECT_EQ(Bcd::fromCurrency(-9, 32, 2), Bcd::fromCurrency(0, 32, 2)) << "no negative zero";
    EXPECT_THROW(Bcd::fromCurrency(10'000'000, 4, 2), Exception);
}

TEST(Bcd, ReadsBackAsCurrencyWithDelphisRounding)
{
    struct Case
    {
        const char *bytes;
        std::int64_t currency;
    };
    for (const Case &c : {Case{"20 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 12 50", 125'000}, Case{"20 02", 0},
                          Case{"20 82 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01", -100},
                          Case{"12 04 00 00 00 00 00 00 12 34 56", 123'456},
                          // six places: 1.23456|7 rounds up, 1.23455|0 stays, 1.23455|1 rounds up
                          Case{"07 06 12 34 56 70", 12'346}, Case{"07 06 12 34 55 00", 12'345},
                          Case{"08 06 01 23 45 51", 12'346}, Case{"02 00 99", 990'000}}) {
        EXPECT_EQ(bcd(c.bytes).toCurrency(), c.currency) << c.bytes;
    }
    EXPECT_THROW(bcd("21 00").toCurrency(), Exception) << "precision above 32";
    EXPECT_THROW(bcd("02 00 AA").toCurrency(), Exception) << "not a digit";
    // Thirty-two nines are valid digits at the highest precision, but far more than a 64-bit
    // Currency can hold.
    EXPECT_THROW(bcd("20 00 99 99 99 99 99 99 99 99 99 99 99 99 99 99 99 99").toCurrency(), Exception);
}

} // namespace
