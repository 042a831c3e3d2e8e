/*
 * Converts between integers scaled by 10 000 and packed decimal digits. Byte 0 holds the
 * precision, byte 1 the sign and places, and the rest the digits, right-aligned within the
 * precision so that the last ones are the fraction. fromCurrency cuts surplus decimals while
 * toCurrency rounds them, so a value stored with fewer than four places may come back smaller in
 * magnitude.
 */
#include "service/datapacket/Bcd.h"

#include "common/Exception.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int DigitCapacity = 32;
constexpr std::uint8_t NegativeBit = 0x80;
constexpr int CurrencyPlaces = 4;

} // namespace

Bcd::Bcd(const Bytes &bytes)
    : m_bytes(bytes)
{
}

int Bcd::digit(int index) const
{
    // Even indexes are the high half of a byte: digit 5 is the low half of byte 4.
    const std::uint8_t pair = m_bytes[static_cast<std::size_t>(2 + index / 2)];
    return index % 2 == 0 ? pair >> 4 : pair & 0x0F;
}

Bcd Bcd::fromCurrency(std::int64_t currency, int precision, int places)
{
    Bytes bytes{};
    bytes[0] = static_cast<std::uint8_t>(precision);
    bytes[1] = static_cast<std::uint8_t>(places | (currency < 0 ? NegativeBit : 0));
    // Negating as unsigned keeps INT64_MIN well defined.
    std::uint64_t magnitude
        = currency < 0 ? 0 - static_cast<std::uint64_t>(currency) : static_cast<std::uint64_t>(currency);
    // With precision 32 and two places, 123456 (12.3456) becomes 1234, and the loop below stores
    // it as 0x12 in byte 16 and 0x34 in byte 17.
    for (int drop = places; drop < CurrencyPlaces; ++drop)
        magnitude /= 10;
    for (int add = CurrencyPlaces; add < places; ++add)
        magnitude *= 10;
    // The last `places` of `precision` digits are the fraction.
    for (int index = precision - 1; index >= 0 && magnitude != 0; --index) {
        const auto value = static_cast<std::uint8_t>(magnitude % 10);
        magnitude /= 10;
        std::uint8_t &pair = bytes[static_cast<std::size_t>(2 + index / 2)];
        pair = index % 2 == 0 ? static_cast<std::uint8_t>((pair & 0x0F) | (value << 4))
                              : static_cast<std::uint8_t>((pair & 0xF0) | value);
    }
    // Digits left over do not fit the precision: 1234 with precision 3 leaves a 1.
    if (magnitude != 0)
        throw Exception(u"BCD overflow"_s);
    // Cutting can leave nothing of a small negative: -50 with two places becomes 0. The sign is
    // then cleared, because equality compares bytes and would tell -0 from 0.
    if (bytes[1] & NegativeBit) {
        bool zero = true;
        for (std::size_t i = 2; i < bytes.size(); ++i)
            zero = zero && bytes[i] == 0;
        if (zero)
            bytes[1] &= static_cast<std::uint8_t>(~NegativeBit);
    }
    return Bcd(bytes);
}

std::int64_t Bcd::toCurrency() const
{
    const int count = precision();
    // The constructor accepts any bytes, so this check keeps digit() inside the array.
    if (count > DigitCapacity || places() > count)
        throw Exception(u"Invalid BCD value"_s);
    const int integerDigits = count - places();
    std::int64_t scaled = 0;
    const auto shiftIn = [&scaled](int d) {
        // Tested before multiplying, since signed overflow would be undefined.
        if (scaled > (INT64_MAX - d) / 10)
            throw Exception(u"BCD overflow"_s);
        scaled = scaled * 10 + d;
    };
    for (int index = 0; index < integerDigits + std::min(places(), CurrencyPlaces); ++index) {
        const int d = digit(index);
        if (d > 9)
            throw Exception(u"Invalid BCD value"_s);
        shiftIn(d);
    }
    // Brings the scale up to four places: digits 1234 with two places give 123400.
    for (int pad = places(); pad < CurrencyPlaces; ++pad)
        shiftIn(0);
    if (places() > CurrencyPlaces) {
        const int fifth = digit(integerDigits + CurrencyPlaces);
        bool laterNonZero = false;
        for (int index = integerDigits + CurrencyPlaces + 1; index < count; ++index)
            laterNonZero = laterNonZero || digit(index) != 0;
        // 1.23455 stays 12345, while 1.234551 becomes 12346. The sign is applied afterwards, so
        // negatives round by magnitude.
        if (fifth > 5 || (fifth == 5 && laterNonZero)) {
            if (scaled == INT64_MAX)
                throw Exception(u"BCD overflow"_s);
            ++scaled;
        }
    }
    return isNegative() ? -scaled : scaled;
}

QString Bcd::toString() const
{
    // Clamps an oversized precision or places where toCurrency throws.
    const int count = std::min(precision(), DigitCapacity);
    const int integerDigits = count - std::min(places(), count);
    QString integer;
    for (int index = 0; index < integerDigits; ++index) {
        // Leading zeros are skipped, but the fraction keeps all its places, as in "12.30".
        if (!integer.isEmpty() || digit(index) != 0)
            integer.append(QChar(u'0' + digit(index)));
    }
    QString text = (isNegative() ? u"-"_s : QString()) + (integer.isEmpty() ? u"0"_s : integer);
    if (integerDigits < count) {
        text.append(u'.');
        for (int index = integerDigits; index < count; ++index)
            text.append(QChar(u'0' + digit(index)));
    }
    return text;
}
