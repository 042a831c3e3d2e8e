/*
 * Packs parameter values into the compact fields of a row and unpacks them again. The writer
 * appends a header byte, then a length where the header cannot hold it, then the payload; the
 * reader consumes fields in the same order and only splits them by header. What a payload means is
 * settled afterwards, when the caller picks the DbxValue function for the parameter's type.
 * Integers are stored as sign and magnitude, and a date-time is such an integer nested inside
 * another field, so both share the packing helpers.
 */
#include "service/datasnap/DbxRow.h"

#include "service/datasnap/DbxProtocolError.h"
#include "service/datasnap/DbxWire.h"

using namespace Qt::StringLiterals;

namespace {

// Big-endian magnitude with leading zero bytes dropped (0 has none).
QByteArray magnitudeBytes(std::uint64_t magnitude)
{
    QByteArray bytes;
    while (magnitude != 0) {
        bytes.prepend(static_cast<char>(magnitude & 0xFF));
        magnitude >>= 8;
    }
    return bytes;
}

QByteArray packedInteger(std::int64_t value)
{
    // Negating as unsigned keeps the smallest 64-bit value defined: its magnitude is 2^63, which a
    // signed negation could not hold.
    const std::uint64_t magnitude
        = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const QByteArray bytes = magnitudeBytes(magnitude);
    // At most 8 magnitude bytes, so the count fits the five length bits. 300 becomes 62 01 2C, -2
    // becomes 21 02, and 0 is the lone byte 60.
    const auto header = static_cast<char>(DbxWire::TinyBit | (value >= 0 ? DbxWire::PositiveBit : 0) | bytes.size());
    return header + bytes;
}

std::int64_t unpackInteger(const QByteArray &bytes, bool positive)
{
    // A ninth byte would push the first one out of the 64-bit magnitude unnoticed.
    if (bytes.size() > 8)
        throw DbxProtocolError(u"Integer field of "_s + QString::number(bytes.size()) + u" bytes"_s);
    std::uint64_t magnitude = 0;
    for (const char byte : bytes)
        magnitude = (magnitude << 8) | static_cast<std::uint8_t>(byte);
    return positive ? static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(0 - magnitude);
}

const QDate UnixEpoch(1970, 1, 1);

} // namespace

void DbxRowWriter::addNull()
{
    m_bytes.append(static_cast<char>(DbxWire::NullField));
}

void DbxRowWriter::addBoolean(bool value)
{
    // The value sits in the sign bit alone, with no payload: true is 60, false is 20.
    m_bytes.append(static_cast<char>(DbxWire::TinyBit | (value ? DbxWire::PositiveBit : 0)));
}

void DbxRowWriter::addInteger(std::int64_t value)
{
    m_bytes.append(packedInteger(value));
}

void DbxRowWriter::addString(const QString &value)
{
    const QByteArray encoded = DbxValue::encodeString(value);
    // Measured after encoding, since wide characters take two bytes each; the length has to fit
    // the 16 bits that addSized writes.
    if (encoded.size() > DbxWire::MaxInlineLength)
        throw DbxProtocolError(u"String parameter too long"_s);
    addSized(encoded, false);
}

void DbxRowWriter::addDateTime(const QDateTime &value)
{
    // The payload begins with a header of its own, so the field has two: 1970-01-02 00:00 is 25 64
    // 05 26 5C 00, the outer 25 counting five bytes and the inner 64 a positive number of four.
    addSized(DbxValue::encodeDateTime(value), false);
}

void DbxRowWriter::addStream(const QByteArray &segment, bool more)
{
    if (segment.size() > DbxWire::MaxInlineLength)
        throw DbxProtocolError(u"Stream segment too long"_s);
    // An empty stream with nothing to follow shrinks to one byte. An empty segment with more to
    // come still needs the long form below, which carries the flag.
    if (segment.isEmpty() && !more) {
        m_bytes.append(static_cast<char>(DbxWire::TinyBit));
        return;
    }
    // Even a short segment takes the 16-bit length here, unlike a string, so the reader reports it
    // as Big and not Tiny.
    m_bytes.append(static_cast<char>(DbxWire::BigBit | (more ? DbxWire::PositiveBit : 0)));
    m_bytes.append(static_cast<char>(segment.size() >> 8));
    m_bytes.append(static_cast<char>(segment.size() & 0xFF));
    m_bytes.append(segment);
}

// Tiny header up to 31 bytes, else a 16-bit big-endian length.
void DbxRowWriter::addSized(const QByteArray &payload, bool positive)
{
    const int flag = positive ? DbxWire::PositiveBit : 0;
    if (payload.size() <= DbxWire::TinyLengthMask) {
        m_bytes.append(static_cast<char>(DbxWire::TinyBit | flag | payload.size()));
    } else {
        m_bytes.append(static_cast<char>(DbxWire::BigBit | flag));
        m_bytes.append(static_cast<char>(payload.size() >> 8));
        m_bytes.append(static_cast<char>(payload.size() & 0xFF));
    }
    m_bytes.append(payload);
}

DbxRowReader::DbxRowReader(QByteArray row)
    : m_row(std::move(row))
{
}

QByteArray DbxRowReader::take(qsizetype count)
{
    if (count > m_row.size() - m_position)
        throw DbxProtocolError(u"Row field runs past the end of its row"_s);
    const QByteArray part = m_row.mid(m_position, count);
    m_position += count;
    return part;
}

// Header bits are tested in the order of the Delphi reader.
DbxField DbxRowReader::next()
{
    const auto header = static_cast<std::uint8_t>(take(1).at(0));
    const bool positive = header & DbxWire::PositiveBit;
    // Null has to come first: the header written for it, C0, also has the positive bit set and
    // would otherwise be read as a JSON block.
    if (header & DbxWire::NullBit)
        return {DbxField::Kind::Null, false, {}};
    if (header & DbxWire::TinyBit)
        return {DbxField::Kind::Tiny, positive, take(header & DbxWire::TinyLengthMask)};
    // Compared as a whole byte, not as a bit, so other headers containing 02 fall through to the
    // tests below.
    if (header == DbxWire::CallbackField)
        return {DbxField::Kind::Callback, false, {}};
    if (header & DbxWire::BigBit) {
        const QByteArray length = take(2);
        // The casts stop a length byte of 80 or more from being sign-extended where char is
        // signed.
        const int size = (static_cast<std::uint8_t>(length[0]) << 8) | static_cast<std::uint8_t>(length[1]);
        return {DbxField::Kind::Big, positive, take(size)};
    }
    // Reached only without the Tiny and Big bits, where this bit no longer means a sign but marks
    // a block with a four-byte length.
    if (header & DbxWire::PositiveBit) {
        const QByteArray length = take(4);
        std::uint32_t size = 0;
        for (const char byte : length)
            size = (size << 8) | static_cast<std::uint8_t>(byte);
        return {DbxField::Kind::JsonBlock, false, take(static_cast<qsizetype>(size))};
    }
    if (header & DbxWire::BlobHeaderField)
        return {DbxField::Kind::BlobHeader, false, take(4)};
    throw DbxProtocolError(u"Unknown row field header "_s + QString::number(header, 16));
}

namespace DbxValue {

bool toBoolean(const DbxField &field)
{
    if (field.kind != DbxField::Kind::Tiny)
        throw DbxProtocolError(u"Expected a Boolean field"_s);
    return field.positive;
}

std::int64_t toInteger(const DbxField &field)
{
    if (field.kind != DbxField::Kind::Tiny)
        throw DbxProtocolError(u"Expected an integer field"_s);
    return unpackInteger(field.payload, field.positive);
}

QByteArray encodeString(const QString &text)
{
    QByteArray encoded;
    encoded.reserve(text.size());
    bool wide = false;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // The switch is written once and holds to the end of the string, so later ASCII takes two
        // bytes too: "€A" becomes FF 20 AC 00 41. The character FF itself goes wide, as its single
        // byte would read as the switch.
        if (!wide && unit >= DbxWire::WideSwitch) {
            wide = true;
            encoded.append(static_cast<char>(DbxWire::WideSwitch));
        }
        if (wide)
            encoded.append(static_cast<char>(unit >> 8));
        encoded.append(static_cast<char>(unit & 0xFF));
    }
    return encoded;
}

QString decodeString(const QByteArray &encoded)
{
    QString text;
    text.reserve(encoded.size());
    qsizetype i = 0;
    for (; i < encoded.size() && static_cast<std::uint8_t>(encoded.at(i)) != DbxWire::WideSwitch; ++i)
        text.append(QLatin1Char(encoded.at(i)));
    if (i == encoded.size())
        return text;
    ++i;
    if ((encoded.size() - i) % 2 != 0)
        throw DbxProtocolError(u"Odd number of bytes in a wide string"_s);
    for (; i < encoded.size(); i += 2) {
        text.append(QChar(static_cast<char16_t>((static_cast<std::uint8_t>(encoded.at(i)) << 8)
                                                | static_cast<std::uint8_t>(encoded.at(i + 1)))));
    }
    return text;
}

QByteArray encodeDateTime(const QDateTime &value)
{
    const std::int64_t days = UnixEpoch.daysTo(value.date());
    const QTime time = value.time();
    const std::int64_t wholeSeconds = time.hour() * 3600 + time.minute() * 60 + time.second();
    // Days before 1970 are negative while the time of day still counts forward: 1969-12-31
    // 23:59:59.500 gives -86400000 + 86399000 = -1000, followed by 500000000 nanoseconds.
    QByteArray encoded = packedInteger(days * DbxWire::MillisecondsPerDay + wholeSeconds * 1000);
    if (time.msec() != 0) {
        const std::uint32_t nanoseconds = static_cast<std::uint32_t>(time.msec()) * 1'000'000U;
        for (int shift = 24; shift >= 0; shift -= 8)
            encoded.append(static_cast<char>((nanoseconds >> shift) & 0xFF));
    }
    return encoded;
}

QDateTime toDateTime(const DbxField &field)
{
    if (field.kind != DbxField::Kind::Tiny || field.payload.isEmpty())
        throw DbxProtocolError(u"Expected a date-time field"_s);
    const auto header = static_cast<std::uint8_t>(field.payload[0]);
    const int length = header & DbxWire::TinyLengthMask;
    // What remains after the inner header and its magnitude is either nothing or the four
    // nanosecond bytes; a negative rest, from a length beyond the payload, is refused as well.
    const qsizetype rest = field.payload.size() - 1 - length;
    if (!(header & DbxWire::TinyBit) || (rest != 0 && rest != 4))
        throw DbxProtocolError(u"Malformed date-time field"_s);
    const std::int64_t value = unpackInteger(field.payload.mid(1, length), header & DbxWire::PositiveBit);
    std::int64_t days = value / DbxWire::MillisecondsPerDay;
    std::int64_t timeOfDay = value % DbxWire::MillisecondsPerDay;
    // Division truncates toward zero, so -1000 gives day 0 and remainder -1000; borrowing a day
    // turns that into day -1 at 23:59:59.
    if (timeOfDay < 0) {
        --days;
        timeOfDay += DbxWire::MillisecondsPerDay;
    }
    std::uint32_t nanoseconds = 0;
    for (qsizetype i = 1 + length; i < field.payload.size(); ++i)
        nanoseconds = (nanoseconds << 8) | static_cast<std::uint8_t>(field.payload.at(i));
    const int milliseconds = static_cast<int>(nanoseconds / 1'000'000U % 1000U);
    // Milliseconds inside the count are cut off, so the fraction comes from the nanoseconds alone
    // and is not added twice.
    return QDateTime(UnixEpoch.addDays(days),
                     QTime::fromMSecsSinceStartOfDay(static_cast<int>(timeOfDay / 1000 * 1000) + milliseconds));
}

} // namespace DbxValue
