#pragma once

#include <QByteArray>
#include <QString>

// Reads TDS values from a received message: little-endian, as TDS has them,
// save the big-endian packet header length. A read that would run past the
// end yields zeros and leaves the reader failed, so a parser reads a whole
// structure and checks ok() once before it trusts anything.
class TdsReader
{
public:
    explicit TdsReader(QByteArray bytes);

    bool ok() const { return m_ok; }
    qsizetype remaining() const { return m_bytes.size() - m_position; }
    void seek(qsizetype position);
    void skip(qsizetype count);
    // For what the bounds cannot see, such as a length a type does not allow.
    void fail() { m_ok = false; }
    // SQL batches and RPCs open with ALL_HEADERS, which the responder ignores.
    void skipAllHeaders();

    quint8 u8();
    quint16 u16();
    quint16 u16BigEndian();
    quint32 u32();
    quint64 u64();
    QByteArray bytes(qsizetype count);
    // UTF-16LE text of the given number of code units.
    QString ucs2(qsizetype characters);
    // A one-byte character count, then UTF-16LE text.
    QString byteLengthUcs2();

private:
    const char *take(qsizetype count);

    QByteArray m_bytes;
    qsizetype m_position = 0;
    bool m_ok = true;
};
