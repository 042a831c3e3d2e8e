#pragma once

#include <QByteArray>
#include <QString>

// Appends little-endian TDS values (big-endian only where the packet header
// wants it) to the bytes of a reply.
class TdsWriter
{
public:
    void u8(quint8 value);
    void u16(quint16 value);
    void u16BigEndian(quint16 value);
    void u32(quint32 value);
    void u32BigEndian(quint32 value);
    void u64(quint64 value);
    void bytes(const QByteArray &value);
    void ucs2(const QString &value);
    // A one-byte character count, then UTF-16LE text; longer text is cut to
    // what the count can say, so that a reply never goes out of step.
    void byteLengthUcs2(const QString &value);
    // A two-byte character count, then UTF-16LE text, cut likewise.
    void shortLengthUcs2(const QString &value);

    const QByteArray &data() const { return m_bytes; }

private:
    template<typename Value>
    void appendRaw(Value wire);

    QByteArray m_bytes;
};
