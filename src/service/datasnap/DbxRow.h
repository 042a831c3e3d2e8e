#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>

// One field of a row buffer, the binary form in which parameter values
// travel inside {"data":[N,<row>]}. The header byte says how many bytes
// follow; what they mean depends on the parameter's type.
struct DbxField
{
    enum class Kind { Null, Tiny, Big, JsonBlock, Callback, BlobHeader };

    Kind kind = Kind::Null;
    // Sign of a number, or "more follows" for a string or stream.
    bool positive = false;
    QByteArray payload;
};

// Builds a row field by field, in ordinal order.
class DbxRowWriter
{
public:
    void addNull();
    void addBoolean(bool value);
    void addInteger(std::int64_t value);
    void addString(const QString &value);
    void addDateTime(const QDateTime &value);
    // A stream's bytes, or its first segment when more follows through more_blob.
    void addStream(const QByteArray &segment, bool more);

    const QByteArray &bytes() const { return m_bytes; }

private:
    void addSized(const QByteArray &payload, bool positive);

    QByteArray m_bytes;
};

// Reads a row field by field; a field that runs past the row throws.
class DbxRowReader
{
public:
    explicit DbxRowReader(QByteArray row);

    bool atEnd() const { return m_position >= m_row.size(); }
    DbxField next();

private:
    QByteArray take(qsizetype count);

    QByteArray m_row;
    qsizetype m_position = 0;
};

// Values of the field kinds the client and the stand-in exchange.
namespace DbxValue {

bool toBoolean(const DbxField &field);
std::int64_t toInteger(const DbxField &field);
// Single bytes up to a 0xFF switch, then UTF-16 big-endian pairs.
QByteArray encodeString(const QString &text);
QString decodeString(const QByteArray &encoded);
// Wall-clock time, no time zone: milliseconds since 1970-01-01 counted
// from the date and whole seconds, the milliseconds as nanoseconds after.
QByteArray encodeDateTime(const QDateTime &value);
QDateTime toDateTime(const DbxField &field);

} // namespace DbxValue
