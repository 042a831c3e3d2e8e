/*
 * Renders a decoded DataPacket as one XML document, built as a QString and turned into UTF-8 at
 * the end. write() puts out the field descriptions, the dataset properties and then one ROW
 * element for each row, with names and values carried in attributes. fieldType(), propertyText()
 * and valueText() supply the text and attribute() escapes it. The helpers hold no state; the
 * field's type code decides how a stored number is shown, for instance as a date or a clock time.
 */
#include "service/datapacket/DataPacketXml.h"

#include "common/AnsiCodePage.h"

#include "service/datapacket/DataPacketFormat.h"

#include <QDate>
#include <QString>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace DataPacketFormat;

namespace {

// Only the integer types carry their width: size 4 gives i4 or ui4. TypeBytes has no case of its
// own and takes the default.
QString fieldType(const PacketField &field)
{
    const QString width = QString::number(field.size());
    switch (field.typeCode()) {
    case TypeInt:
        return u"i"_s + width;
    case TypeUInt:
        return u"ui"_s + width;
    case TypeBool:
        return u"boolean"_s;
    case TypeFloat:
        return u"r8"_s;
    case TypeBcd:
        return u"fixed"_s;
    case TypeFmtBcd:
        return u"fixedFMT"_s;
    case TypeDate:
        return u"date"_s;
    case TypeTime:
        return u"time"_s;
    case TypeTimeStamp:
        return u"dateTime"_s;
    case TypeSqlTimeStamp:
        return u"SQLdateTime"_s;
    case TypeZString:
        return u"string"_s;
    case TypeUnicode:
        return u"string.uni"_s;
    default:
        return u"bin.hex"_s;
    }
}

// Attribute escaping of the XML form: markup characters, and CR, LF, TAB
// and the backslash as character references.
QString escaped(const QString &text)
{
    QString out;
    // One pass over the input, so the ampersand of an inserted reference is not escaped again, as
    // it could be with one replacement after another.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'<':
            out += u"&lt;"_s;
            break;
        case u'>':
            out += u"&gt;"_s;
            break;
        case u'"':
            out += u"&quot;"_s;
            break;
        case u'&':
            out += u"&amp;"_s;
            break;
        case u'\'':
            out += u"&apos;"_s;
            break;
        case u'\r':
            out += u"&#013;"_s;
            break;
        case u'\n':
            out += u"&#010;"_s;
            break;
        case u'\t':
            out += u"&#009;"_s;
            break;
        case u'\\':
            out += u"&#092;"_s;
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString propertyText(const PacketProperty &property)
{
    const int code = static_cast<int>((property.typeWord & TypeMask) >> TypeShift);
    if (code == TypeZString && (property.typeWord & Varying)) {
        // The stored value starts with its length prefix, whose width is the size in the type
        // word, and the text may be zero-terminated; both the prefix and whatever follows the zero
        // are cut off before decoding.
        const int prefix = static_cast<int>(property.typeWord & SizeMask);
        const QByteArray text = property.value.mid(prefix);
        const qsizetype end = text.indexOf('\0');
        return AnsiCodePage::toUnicode(end < 0 ? text : text.left(end));
    }
    // The hex covers the element count too: one 2-byte element with the value 5 reads
    // 010000000500.
    if (property.typeWord & ArrayOf)
        return QString::fromLatin1(property.value.toHex());
    return QString::number(property.integer(0));
}

// 12:30:45.123 is written 12:30:45123: the milliseconds within the minute.
QString clockText(std::int64_t milliseconds)
{
    // 45,045,123 ms is 750 minutes and 45,123 ms, which gives 12, 30 and 45123. The last part is
    // padded to five digits, so 1.5 seconds past the minute is 01500.
    const std::int64_t minutes = milliseconds / 60'000;
    return u"%1:%2:%3"_s.arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'))
        .arg(milliseconds % 60'000, 5, 10, QLatin1Char('0'));
}

QString dateText(const QDate &date)
{
    return date.toString(u"yyyyMMdd"_s);
}

QString timeStampText(double value)
{
    // Beyond some 300 000 years a stamp is no date at all; show the number.
    if (!std::isfinite(value) || std::abs(value) > 1e16)
        return QString::number(value, 'g', 15);
    // The range check above has to come first: casting NaN or a value beyond int64 is undefined.
    // 90,000,000 is one day and 3,600,000 ms, shown as the day after the zero date with
    // T01:00:00000; at midnight the time part is left out.
    const auto total = static_cast<std::int64_t>(value);
    const QDate date = QDate::fromJulianDay(DateZeroJulianDay + total / 86'400'000);
    const int clock = static_cast<int>(total % 86'400'000);
    return clock == 0 ? dateText(date) : dateText(date) + u'T' + clockText(clock);
}

QString valueText(const PacketField &field, const FieldValue &value)
{
    // Booleans, dates and times are all stored as int64, so the type code has to sort them out
    // first; the rest goes by what the variant holds.
    switch (field.typeCode()) {
    case TypeBool:
        return std::get<std::int64_t>(value) ? u"TRUE"_s : u"FALSE"_s;
    case TypeDate:
        return dateText(QDate::fromJulianDay(DateZeroJulianDay + std::get<std::int64_t>(value)));
    case TypeTime:
        return clockText(std::get<std::int64_t>(value));
    case TypeTimeStamp:
        return timeStampText(std::get<double>(value));
    default:
        break;
    }
    if (const auto *integer = std::get_if<std::int64_t>(&value))
        return QString::number(*integer);
    // Fifteen digits hide the rounding noise of a double: 0.30000000000000004 is shown as 0.3.
    if (const auto *number = std::get_if<double>(&value))
        return QString::number(*number, 'g', 15);
    if (const auto *decimal = std::get_if<Bcd>(&value))
        return decimal->toString();
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    // The fraction is added as milliseconds: 01:02:03 with a fraction of 4 is 3,723,004 and reads
    // 01:02:03004. Unlike in timeStampText(), midnight keeps its time part.
    if (const auto *stamp = std::get_if<PacketValue::SqlTimeStamp>(&value))
        return dateText(QDate(stamp->year, stamp->month, stamp->day)) + u'T'
            + clockText(((std::int64_t{stamp->hour} * 60 + stamp->minute) * 60 + stamp->second) * 1000
                        + stamp->fraction);
    // Null and NotChanged hold no QByteArray and would make std::get throw, so write() leaves them
    // out before calling.
    const QByteArray &bytes = std::get<QByteArray>(value);
    if (field.typeCode() == TypeZString) {
        const qsizetype end = bytes.indexOf('\0');
        return AnsiCodePage::toUnicode(end < 0 ? bytes : bytes.left(end));
    }
    return QString::fromLatin1(bytes.toBase64()); // "bin.hex" is Base64
}

QString attribute(const QString &name, const QString &value)
{
    return u' ' + name + u"=\""_s + escaped(value) + u'"';
}

} // namespace

QByteArray DataPacketXml::write(const DataPacket &packet)
{
    QString xml = u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                  u"<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"_s;
    for (const PacketField &field : packet.fields) {
        xml += u"<FIELD"_s + attribute(u"attrname"_s, QString::fromUtf8(field.name))
            + attribute(u"fieldtype"_s, fieldType(field));
        if (field.attributes & 0x2)
            xml += attribute(u"readonly"_s, u"true"_s);
        if (field.attributes & 0x4)
            xml += attribute(u"required"_s, u"true"_s);
        if (field.attributes & 0x1)
            xml += attribute(u"hidden"_s, u"true"_s);
        for (const PacketProperty &property : field.properties)
            xml += attribute(QString::fromLatin1(property.name), propertyText(property));
        xml += u"/>"_s;
    }
    xml += u"</FIELDS><PARAMS"_s;
    for (const PacketProperty &property : packet.properties)
        xml += attribute(QString::fromLatin1(property.name), propertyText(property));
    xml += u"/></METADATA><ROWDATA>"_s;
    for (const PacketRow &row : packet.rows) {
        xml += u"<ROW"_s;
        if (row.status != RowUnmodified)
            xml += attribute(u"RowState"_s, QString::number(row.status));
        for (std::size_t i = 0; i < packet.fields.size(); ++i) {
            // A row must hold one value per field, in field order. Null and unchanged values both
            // show as a missing attribute, so the XML does not tell them apart.
            const FieldValue &value = row.values[i];
            if (std::holds_alternative<PacketValue::Null>(value)
                || std::holds_alternative<PacketValue::NotChanged>(value))
                continue;
            xml += attribute(QString::fromUtf8(packet.fields[i].name), valueText(packet.fields[i], value));
        }
        xml += u"/>"_s;
    }
    xml += u"</ROWDATA></DATAPACKET>"_s;
    return xml.toUtf8();
}
