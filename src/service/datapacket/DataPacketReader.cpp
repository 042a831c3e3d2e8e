/*
 * Decodes a packet in one forward pass, in which each part tells how to read the next: the header
 * gives the column and row counts, the field descriptors give the type words, and these drive the
 * decoding of every row. Bytes are checked against what is left before they are taken or handed to
 * a diversion, and a breach throws with the current offset. The input is not rewound, so a second
 * attempt at another BCD width is made only for a packet held in memory, which can be opened again
 * from its start.
 */
#include "service/datapacket/DataPacketReader.h"

#include "service/datapacket/DataPacketError.h"
#include "service/datapacket/DataPacketFormat.h"

#include <QtEndian>

using namespace Qt::StringLiterals;
using namespace DataPacketFormat;

namespace {

// How wide a BCD value is on the wire. midas writes 18 bytes whatever the
// declared size; a writer that followed the declared size is read on a
// second attempt.
enum class BcdWidth { Wire, Declared };

// One pass over one input. It holds the input and the diversion by reference, and the default
// diversion is a temporary, so a Cursor must be used within the expression that creates it.
class Cursor
{
public:
    Cursor(DataPacketInput &input, BcdWidth bcdWidth, const DataPacketReader::BlobDiversion &divert = {})
        : m_input(input)
        , m_bcdWidth(bcdWidth)
        , m_divert(divert)
    {
    }

    DataPacket packet();

private:
    // The header values needed later; rowOffset means something only when ContainsMetadataLength
    // is set.
    struct Header
    {
        std::uint16_t columns;
        std::uint32_t rows;
        std::uint32_t flags;
        std::uint16_t rowOffset;
    };

    Header header();
    PacketField field();
    PacketProperty property();
    QByteArray propertyValue(std::uint32_t typeWord);
    PacketRow row(const std::vector<PacketField> &fields);
    FieldValue value(const PacketField &field);
    std::uint32_t prefix(int prefixSize);
    QByteArray prefixed(int prefixSize);
    void checkType(const PacketField &field) const;

    QByteArray take(std::int64_t count);
    void require(std::int64_t count) const;
    std::int64_t left() const { return m_input.size() - m_input.position(); }
    template<typename T>
    T number()
    {
        return qFromLittleEndian<T>(take(sizeof(T)).constData());
    }
    std::int64_t integer(int size, bool isSigned);
    [[noreturn]] void fail(const QString &what) const;

    DataPacketInput &m_input;
    BcdWidth m_bcdWidth;
    const DataPacketReader::BlobDiversion &m_divert;
};

DataPacket Cursor::packet()
{
    const Header head = header();
    DataPacket packet;
    // Fields, dataset properties and rows follow each other without separators, so this order is
    // fixed and each part must use up exactly its own bytes.
    for (int i = 0; i < head.columns; ++i)
        packet.fields.push_back(field());
    const auto datasetProperties = number<std::uint16_t>();
    for (int i = 0; i < datasetProperties; ++i)
        packet.properties.push_back(property());
    // The position is now the size of header and metadata together. A difference means that a
    // descriptor or property was read at the wrong length, and the rows would be misread too.
    if ((head.flags & ContainsMetadataLength) && m_input.position() != head.rowOffset)
        fail(u"rows start at "_s + QString::number(m_input.position()) + u", the header says "_s
             + QString::number(head.rowOffset));
    // Each row takes at least its status byte: a count beyond the bytes left is a lie.
    if (head.rows > left())
        fail(u"row count "_s + QString::number(head.rows) + u" exceeds the packet"_s);
    for (std::uint32_t i = 0; i < head.rows; ++i)
        packet.rows.push_back(row(packet.fields));
    // Leftover bytes show that some value was read too short, for instance a BCD whose writer used
    // more than 18 bytes.
    if (left() != 0)
        fail(QString::number(left()) + u" bytes after the last row"_s);
    return packet;
}

Cursor::Header Cursor::header()
{
    if (number<std::uint32_t>() != Magic)
        fail(u"not a data packet"_s);
    const auto major = number<std::uint16_t>();
    const auto minor = number<std::uint16_t>();
    if (major > MaxVersion || minor > MaxVersion)
        fail(u"version "_s + QString::number(major) + u'.' + QString::number(minor) + u" is not supported"_s);
    const auto headerSize = number<std::uint32_t>();
    // Braces matter here: they evaluate the reads from left to right, in wire order, which a call
    // with parentheses would not guarantee.
    Header head{number<std::uint16_t>(), number<std::uint32_t>(), number<std::uint32_t>(), number<std::uint16_t>()};
    if (head.flags & XmlData)
        fail(u"XML data packets are not supported"_s);
    if (!(head.flags & MetadataIncluded))
        fail(u"the packet has no field descriptions"_s);
    if (headerSize < HeaderSize || headerSize > m_input.size())
        fail(u"header size "_s + QString::number(headerSize));
    // The fields read so far take 24 bytes. A longer header is allowed and its extra bytes are
    // skipped: with a header size of 32, 8 more are dropped.
    take(headerSize - m_input.position());
    return head;
}

PacketField Cursor::field()
{
    PacketField field;
    // The name has a one-byte length. The cast keeps lengths above 127 from turning negative where
    // char is signed.
    field.name = take(static_cast<std::uint8_t>(take(1)[0]));
    field.typeWord = number<std::uint32_t>();
    field.attributes = number<std::uint16_t>();
    const auto count = number<std::uint16_t>();
    for (int i = 0; i < count; ++i)
        field.properties.push_back(property());
    checkType(field);
    return field;
}

PacketProperty Cursor::property()
{
    PacketProperty property;
    property.name = take(static_cast<std::uint8_t>(take(1)[0]));
    // The delta flag is dropped here, so a property written back from this packet no longer
    // carries it.
    property.typeWord = number<std::uint32_t>() & ~IncludeInDelta;
    property.value = propertyValue(property.typeWord);
    return property;
}

// Every property delimits itself: a length prefix, an element count, or a fixed size.
QByteArray Cursor::propertyValue(std::uint32_t typeWord)
{
    const int size = static_cast<int>(typeWord & SizeMask);
    if (typeWord & ArrayOf) {
        // The count stays at the front of the value, so the writer can append the value unchanged.
        // Three elements of 2 bytes give 4 + 6 = 10 bytes.
        QByteArray value = take(sizeof(std::uint32_t));
        const auto count = qFromLittleEndian<std::uint32_t>(value.constData());
        return value + take(static_cast<std::int64_t>(count) * size);
    }
    if (typeWord & Varying) {
        const std::uint32_t length = prefix(size);
        QByteArray value(sizeof length, '\0');
        qToLittleEndian<std::uint32_t>(length, value.data()); // the prefix as it was, in its own width
        // Little-endian order puts the low bytes first, so cutting to the prefix width loses
        // nothing: length 5 with a 2-byte prefix gives 05 00, then the 5 bytes.
        return value.left(size) + take(length);
    }
    return take(size);
}

// Runs while the descriptors are read, so that an unsupported type is refused before any row, even
// if all its values are null. value() relies on this: its default branch takes whatever is left as
// raw bytes.
void Cursor::checkType(const PacketField &field) const
{
    switch (field.typeCode()) {
    case TypeInt:
    case TypeUInt:
    case TypeBool:
        if (field.size() != 1 && field.size() != 2 && field.size() != 4 && field.size() != 8)
            fail(u"field "_s + QString::fromLatin1(field.name) + u" has an integer size of "_s
                 + QString::number(field.size()));
        return;
    case TypeFloat:
        if (field.size() != 8)
            fail(u"field "_s + QString::fromLatin1(field.name) + u" is an extended float"_s);
        return;
    case TypeBcd:
    case TypeFmtBcd:
    case TypeDate:
    case TypeTime:
    case TypeTimeStamp:
    case TypeZString:
    case TypeUnicode:
    case TypeBytes:
    case TypeSqlTimeStamp:
        if (field.typeWord & Pseudo)
            break;
        return;
    default:
        break;
    }
    fail(u"field "_s + QString::fromLatin1(field.name) + u" has the unsupported type "_s
         + QString::number(field.typeCode()));
}

PacketRow Cursor::row(const std::vector<PacketField> &fields)
{
    PacketRow row;
    row.status = static_cast<std::uint8_t>(take(1)[0]);
    // Four fields share a byte, rounded up: 5 fields need (5 + 3) / 4 = 2 bytes.
    const QByteArray blanks = take((static_cast<std::int64_t>(fields.size()) + 3) / 4);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // The first field sits in the lowest bits. Field index 5 is in byte 1, shifted right by 2.
        // A blank field has no bytes in the row, so reading a value for it would shift all that
        // follow; if both bits are set, null wins.
        const int blank = (static_cast<std::uint8_t>(blanks.at(static_cast<qsizetype>(i / 4))) >> (2 * (i % 4))) & 0x3;
        if (blank & BlankNull)
            row.values.emplace_back(PacketValue::Null{});
        else if (blank & BlankNotChanged)
            row.values.emplace_back(PacketValue::NotChanged{});
        else
            row.values.push_back(value(fields[i]));
    }
    return row;
}

FieldValue Cursor::value(const PacketField &field)
{
    switch (field.typeCode()) {
    case TypeInt:
        return integer(field.size(), true);
    case TypeUInt:
        return integer(field.size(), false);
    case TypeBool:
        // Any nonzero value counts as true and is stored as 1.
        return std::int64_t{integer(field.size(), false) != 0};
    case TypeFloat:
    case TypeTimeStamp:
        return number<double>();
    case TypeDate:
    case TypeTime:
        return std::int64_t{number<std::int32_t>()};
    case TypeBcd:
    case TypeFmtBcd: {
        const int width = m_bcdWidth == BcdWidth::Wire ? BcdWireLength : field.size();
        const QByteArray raw = take(width);
        Bcd::Bytes bytes{};
        // A shorter declared width leaves zeros at the end of the array, and a longer one has its
        // extra bytes taken from the input but not kept.
        std::copy_n(raw.constData(), std::min<qsizetype>(raw.size(), BcdWireLength), bytes.begin());
        return Bcd(bytes);
    }
    case TypeSqlTimeStamp: {
        // The parts are read one by one in wire order, 16 bytes in all, whatever size the field
        // declares.
        PacketValue::SqlTimeStamp stamp;
        stamp.year = number<std::int16_t>();
        stamp.month = number<std::uint16_t>();
        stamp.day = number<std::uint16_t>();
        stamp.hour = number<std::uint16_t>();
        stamp.minute = number<std::uint16_t>();
        stamp.second = number<std::uint16_t>();
        stamp.fraction = number<std::uint32_t>();
        return stamp;
    }
    case TypeUnicode: {
        const QByteArray utf16 = field.isVarying() ? prefixed(field.size()) : take(field.size());
        // Sizes and prefixes count bytes, two for each UTF-16 unit, so "ab" has length 4 and an
        // odd length would end in half a unit.
        if (utf16.size() % 2 != 0)
            fail(u"odd byte count in a Unicode value"_s);
        return QString(reinterpret_cast<const QChar *>(utf16.constData()), utf16.size() / 2);
    }
    default: // ZSTRING, BYTES
        if (!field.isVarying())
            return take(field.size());
        const std::uint32_t length = prefix(field.size());
        // Checked before the diversion is called, since it reads from the input directly and not
        // through take. If it returns true, it must have consumed exactly length bytes, or the
        // next field starts at the wrong place.
        require(length);
        if (m_divert && m_divert(field, length, m_input))
            return PacketValue::ExternalBlob{length};
        return take(length);
    }
}

std::uint32_t Cursor::prefix(int prefixSize)
{
    if (prefixSize != 1 && prefixSize != 2 && prefixSize != 4)
        fail(u"length prefix of "_s + QString::number(prefixSize) + u" bytes"_s);
    const auto length = static_cast<std::uint32_t>(integer(prefixSize, false));
    // A blob left on the server ("fetch on demand") has bit 31 set and no bytes.
    if (prefixSize == 4 && (length & 0x80000000U))
        fail(u"the packet holds a blob that was not fetched"_s);
    return length;
}

QByteArray Cursor::prefixed(int prefixSize)
{
    return take(prefix(prefixSize));
}

std::int64_t Cursor::integer(int size, bool isSigned)
{
    switch (size) {
    case 1:
        return isSigned ? number<std::int8_t>() : number<std::uint8_t>();
    case 2:
        return isSigned ? number<std::int16_t>() : number<std::uint16_t>();
    case 4:
        // Both branches are widened first. The common type of the two 32-bit types is unsigned, so
        // -1 would otherwise come out as 4294967295; the smaller types both promote to int and
        // keep their sign.
        return isSigned ? std::int64_t{number<std::int32_t>()} : std::int64_t{number<std::uint32_t>()};
    default:
        // Eight bytes are read as signed, whatever isSigned says.
        return number<std::int64_t>();
    }
}

QByteArray Cursor::take(std::int64_t count)
{
    require(count);
    return m_input.take(count);
}

void Cursor::require(std::int64_t count) const
{
    if (count < 0 || count > left())
        fail(u"a value runs past the end of the packet"_s);
}

// The offset reported is the current read position, which for a bad number already lies after it.
void Cursor::fail(const QString &what) const
{
    throw DataPacketError(u"Invalid data packet: "_s + what + u" (offset "_s + QString::number(m_input.position())
                          + u')');
}

// True for any declared BCD size other than 18, larger ones included. Only then do the two widths
// read a packet differently.
bool hasNarrowBcd(const DataPacket &packet)
{
    for (const PacketField &field : packet.fields) {
        if ((field.typeCode() == TypeBcd || field.typeCode() == TypeFmtBcd) && field.size() != BcdWireLength)
            return true;
    }
    return false;
}

} // namespace

DataPacket DataPacketReader::read(const QByteArray &bytes)
{
    try {
        DataPacketBuffer input(bytes);
        return Cursor(input, BcdWidth::Wire).packet();
    } catch (const DataPacketError &) {
        try {
            // The first attempt has moved its own position forward, so the second needs a fresh
            // buffer that starts at zero.
            DataPacketBuffer input(bytes);
            DataPacket packet = Cursor(input, BcdWidth::Declared).packet();
            if (hasNarrowBcd(packet))
                return packet;
        } catch (const DataPacketError &) {
        }
        // The inner handler has ended by now, so this rethrows the error of the first attempt,
        // which describes the packet at the usual width.
        throw;
    }
}

DataPacket DataPacketReader::read(DataPacketInput &input, const BlobDiversion &divert)
{
    // The input may be a stream that is gone once read, so there is no second attempt here, and an
    // error leaves it wherever reading stopped.
    return Cursor(input, BcdWidth::Wire, divert).packet();
}
