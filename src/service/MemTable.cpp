/*
 * Loads a data packet and hands out its cells in the forms callers ask for. fromPacket() parses
 * the bytes and collects pointers to the visible rows; after that, each read goes through cell(),
 * which finds the column by name and checks the row. value() converts by the stored alternative
 * together with the field's type, and text() and dateTime() build on it, while currency() reads
 * the cell itself to keep the scaling exact for integers.
 */
#include "service/MemTable.h"

#include "common/AnsiCodePage.h"
#include "common/Exception.h"

#include "service/datapacket/DataPacketFormat.h"
#include "service/datapacket/DataPacketReader.h"

#include <climits>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace DataPacketFormat;

namespace {

// A stamp beyond the years a date can hold is no date (an invalid QDateTime).
QDateTime fromTimeStamp(double milliseconds)
{
    // Must come before llround(), whose result is unspecified for NaN or values beyond 64 bits.
    if (!std::isfinite(milliseconds) || std::abs(milliseconds) > 1e16)
        return {};
    const auto unix = static_cast<std::int64_t>(std::llround(milliseconds)) - UnixEpochMilliseconds;
    std::int64_t days = unix / 86'400'000;
    std::int64_t timeOfDay = unix % 86'400'000;
    // Division rounds towards zero, so times before 1970 need a step back: -1 ms gives day 0 and
    // -1, corrected to day -1 and 86 399 999, the last millisecond of 1969-12-31.
    if (timeOfDay < 0) {
        --days;
        timeOfDay += 86'400'000;
    }
    return QDateTime(QDate(1970, 1, 1).addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(timeOfDay)));
}

QString ansiText(const QByteArray &bytes)
{
    // midas keeps strings zero-terminated; an empty string travels as one NUL.
    const qsizetype end = bytes.indexOf('\0');
    return AnsiCodePage::toUnicode(end < 0 ? bytes : bytes.left(end));
}

} // namespace

MemTable MemTable::fromPacket(const QByteArray &packet)
{
    MemTable table;
    if (packet.isEmpty())
        return table;
    table.m_packet = DataPacketReader::read(packet);
    const bool delta = table.m_packet.isDelta();
    for (const PacketRow &row : table.m_packet.rows) {
        // The pointers lead into table.m_packet.rows, so the packet must be read first and its
        // rows must not change afterwards.
        if (delta || (row.status & (RowOriginal | RowDeleted | RowUnused)) == 0)
            table.m_rows.push_back(&row);
    }
    return table;
}

bool MemTable::hasField(const QString &name) const
{
    for (const PacketField &field : m_packet.fields) {
        if (QString::fromUtf8(field.name).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QStringList MemTable::fieldNames() const
{
    QStringList names;
    for (const PacketField &field : m_packet.fields)
        names.append(QString::fromUtf8(field.name));
    return names;
}

// Searches in packet order, so the first of two equal names wins.
std::size_t MemTable::column(const QString &field) const
{
    for (std::size_t i = 0; i < m_packet.fields.size(); ++i) {
        if (QString::fromUtf8(m_packet.fields[i].name).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    throw Exception(u"Field '"_s + field + u"' not found"_s);
}

const FieldValue &MemTable::cell(int row, const QString &field) const
{
    // The field is looked up before the row is checked, so an unknown field is reported as such
    // even in a table without rows.
    const std::size_t index = column(field);
    if (row < 0 || row >= rowCount())
        throw Exception(u"Row "_s + QString::number(row) + u" is out of range"_s);
    return m_rows[static_cast<std::size_t>(row)]->values[index];
}

bool MemTable::isNull(int row, const QString &field) const
{
    const FieldValue &value = cell(row, field);
    // NotChanged counts as null too; value() gives an invalid QVariant for both.
    return std::holds_alternative<PacketValue::Null>(value) || std::holds_alternative<PacketValue::NotChanged>(value);
}

QVariant MemTable::value(int row, const QString &field) const
{
    const FieldValue &value = cell(row, field);
    // Needed because one stored integer may stand for a number, a flag, a date or a time. The
    // lookup cannot fail here, as cell() has already found the field.
    const int type = m_packet.fields[column(field)].typeCode();
    if (const auto *integer = std::get_if<std::int64_t>(&value)) {
        if (type == TypeBool)
            return QVariant(*integer != 0);
        if (type == TypeDate)
            return QVariant(QDate::fromJulianDay(DateZeroJulianDay + *integer));
        // Milliseconds since midnight: 3 600 000 is 01:00.
        if (type == TypeTime)
            return QVariant(QTime::fromMSecsSinceStartOfDay(static_cast<int>(*integer)));
        return QVariant(static_cast<qlonglong>(*integer));
    }
    if (const auto *number = std::get_if<double>(&value))
        return type == TypeTimeStamp ? QVariant(fromTimeStamp(*number)) : QVariant(*number);
    // Bytes of other field types are passed on undecoded.
    if (const auto *bytes = std::get_if<QByteArray>(&value))
        return type == TypeZString ? QVariant(ansiText(*bytes)) : QVariant(*bytes);
    if (const auto *text = std::get_if<QString>(&value))
        return QVariant(*text);
    // Given as text, so that no digits are lost in a double.
    if (const auto *decimal = std::get_if<Bcd>(&value))
        return QVariant(decimal->toString());
    if (const auto *stamp = std::get_if<PacketValue::SqlTimeStamp>(&value))
        return QVariant(QDateTime(QDate(stamp->year, stamp->month, stamp->day),
                                  QTime(stamp->hour, stamp->minute, stamp->second, static_cast<int>(stamp->fraction))));
    return QVariant();
}

QString MemTable::text(int row, const QString &field) const
{
    // QVariant writes dates and times in ISO form and flags as "true" or "false".
    return value(row, field).toString();
}

std::int64_t MemTable::currency(int row, const QString &field) const
{
    const FieldValue &value = cell(row, field);
    if (const auto *decimal = std::get_if<Bcd>(&value))
        return decimal->toCurrency();
    if (const auto *number = std::get_if<double>(&value)) {
        // Rounding removes the binary error of the product: 19.99 becomes 199 900.
        const double scaled = std::nearbyint(*number * 10'000.0);
        // Outside the range of a Delphi Currency (±922 337 203 685 477).
        if (!std::isfinite(scaled) || std::abs(scaled) >= 9.2e18)
            throw Exception(u"Field '"_s + field + u"' is out of the range of a currency value"_s);
        return static_cast<std::int64_t>(scaled);
    }
    if (const auto *integer = std::get_if<std::int64_t>(&value)) {
        // Tested before multiplying, since signed overflow is undefined; 922 337 203 685 477 is
        // the largest integer that passes.
        if (*integer > INT64_MAX / 10'000 || *integer < INT64_MIN / 10'000)
            throw Exception(u"Field '"_s + field + u"' is out of the range of a currency value"_s);
        return *integer * 10'000;
    }
    // Null reads as zero, whereas text and raw bytes end in the exception below.
    if (isNull(row, field))
        return 0;
    throw Exception(u"Field '"_s + field + u"' cannot be read as a currency value"_s);
}

QDateTime MemTable::dateTime(int row, const QString &field) const
{
    // A plain date becomes the start of that day; null gives an invalid QDateTime.
    return value(row, field).toDateTime();
}
