#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

// A decimal value in the layout of Delphi's TBcd as data packets carry it:
// precision, sign and places, then 32 digits packed two to a byte, most
// significant first. Currency values are integers scaled by 10 000.
class Bcd
{
public:
    using Bytes = std::array<std::uint8_t, 18>;

    explicit Bcd(const Bytes &bytes);

    // As CurrToBCD followed by midas' normalisation: digits beyond places
    // are dropped, not rounded.
    static Bcd fromCurrency(std::int64_t currency, int precision, int places);
    // As BCDToCurr: digits beyond four places round up above a half, or at
    // a half when any later digit is non-zero. Throws when out of range.
    std::int64_t toCurrency() const;
    QString toString() const;

    const Bytes &bytes() const { return m_bytes; }
    int precision() const { return m_bytes[0]; }
    int places() const { return m_bytes[1] & 0x3F; }
    bool isNegative() const { return m_bytes[1] & 0x80; }

    friend bool operator==(const Bcd &, const Bcd &) = default;

private:
    int digit(int index) const;

    Bytes m_bytes;
};
