/*
 * Encodes numbers and text for the wire by appending to one byte array. Numbers are put in wire
 * order first and then copied as raw bytes, so the result does not depend on the host's byte
 * order.
 */
#include "tds/TdsWriter.h"

#include <QtEndian>

#include <limits>

template<typename Value>
void TdsWriter::appendRaw(Value wire)
{
    m_bytes.append(reinterpret_cast<const char *>(&wire), sizeof wire);
}

void TdsWriter::u8(quint8 value)
{
    m_bytes.append(static_cast<char>(value));
}

void TdsWriter::u16(quint16 value)
{
    appendRaw(qToLittleEndian(value));
}

void TdsWriter::u16BigEndian(quint16 value)
{
    appendRaw(qToBigEndian(value));
}

void TdsWriter::u32(quint32 value)
{
    appendRaw(qToLittleEndian(value));
}

void TdsWriter::u32BigEndian(quint32 value)
{
    appendRaw(qToBigEndian(value));
}

void TdsWriter::u64(quint64 value)
{
    appendRaw(qToLittleEndian(value));
}

void TdsWriter::bytes(const QByteArray &value)
{
    m_bytes.append(value);
}

void TdsWriter::ucs2(const QString &value)
{
    for (const QChar c : value)
        u16(c.unicode());
}

void TdsWriter::byteLengthUcs2(const QString &value)
{
    // The count is in UTF-16 units, not bytes: 300 units are cut to 255, written as count 255 and
    // 510 bytes of text.
    const QString fitting = value.left(std::numeric_limits<quint8>::max());
    u8(static_cast<quint8>(fitting.size()));
    ucs2(fitting);
}

void TdsWriter::shortLengthUcs2(const QString &value)
{
    const QString fitting = value.left(std::numeric_limits<quint16>::max());
    u16(static_cast<quint16>(fitting.size()));
    ucs2(fitting);
}
