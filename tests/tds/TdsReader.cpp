/*
 * Walks a received message with one cursor. Every read goes through take(), which checks the
 * bounds before it moves the position. A failure is sticky: nothing here sets m_ok back to true,
 * so after the first bad length all later reads give zero or empty values.
 */
#include "tds/TdsReader.h"

#include <QtEndian>

TdsReader::TdsReader(QByteArray bytes)
    : m_bytes(std::move(bytes))
{
}

void TdsReader::seek(qsizetype position)
{
    // The end itself is a valid position, with nothing remaining. A good seek does not clear an
    // earlier failure.
    if (position < 0 || position > m_bytes.size())
        m_ok = false;
    else
        m_position = position;
}

void TdsReader::skip(qsizetype count)
{
    take(count);
}

void TdsReader::skipAllHeaders()
{
    constexpr quint32 lengthSize = 4;
    const quint32 total = u32();
    if (total < lengthSize)
        fail();
    // The total counts its own four bytes, so 4 skips nothing. Below 4 the subtraction wraps, but
    // the reader has already failed and take() moves nothing.
    skip(total - lengthSize);
}

const char *TdsReader::take(qsizetype count)
{
    if (!m_ok || count < 0 || count > remaining()) {
        m_ok = false;
        return nullptr;
    }
    const char *start = m_bytes.constData() + m_position;
    m_position += count;
    return start;
}

quint8 TdsReader::u8()
{
    const char *start = take(1);
    return start ? static_cast<quint8>(*start) : 0;
}

quint16 TdsReader::u16()
{
    const char *start = take(2);
    return start ? qFromLittleEndian<quint16>(start) : 0;
}

quint16 TdsReader::u16BigEndian()
{
    const char *start = take(2);
    return start ? qFromBigEndian<quint16>(start) : 0;
}

quint32 TdsReader::u32()
{
    const char *start = take(4);
    return start ? qFromLittleEndian<quint32>(start) : 0;
}

quint64 TdsReader::u64()
{
    const char *start = take(8);
    return start ? qFromLittleEndian<quint64>(start) : 0;
}

QByteArray TdsReader::bytes(qsizetype count)
{
    const char *start = take(count);
    return start ? QByteArray(start, count) : QByteArray();
}

QString TdsReader::ucs2(qsizetype characters)
{
    const QByteArray raw = bytes(characters * 2);
    QString text;
    text.reserve(raw.size() / 2);
    for (qsizetype i = 0; i + 1 < raw.size(); i += 2)
        text.append(QChar(qFromLittleEndian<quint16>(raw.constData() + i)));
    return text;
}

QString TdsReader::byteLengthUcs2()
{
    return ucs2(u8());
}
