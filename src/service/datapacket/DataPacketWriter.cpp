/*
 * Builds the whole packet in one growing byte array: header, field descriptors, dataset
 * properties, then rows. The header goes out before the size of the metadata is known, so its row
 * offset is filled in, or its flag withdrawn, once the metadata is complete and before the first
 * row is appended. Each value must hold the variant alternative its field's type code asks for, or
 * a DataPacketError is thrown. A blob to be streamed leaves only its length in the bytes, while
 * its position is recorded beside them for the caller.
 */
#include "service/datapacket/DataPacketWriter.h"

#include "service/datapacket/DataPacketError.h"
#include "service/datapacket/DataPacketFormat.h"

#include <QtEndian>

using namespace Qt::StringLiterals;
using namespace DataPacketFormat;

namespace {

// Each method appends at the end of the same array, so the order of calls is the order on the
// wire.
class Output
{
public:
    template<typename T>
    void number(T value)
    {
        char bytes[sizeof(T)];
        qToLittleEndian<T>(value, bytes);
        m_written.bytes.append(bytes, sizeof(T));
    }

    void name(const QByteArray &name)
    {
        // The length goes into a single byte, so 255 is the longest name that can be stored.
        if (name.size() > 255)
            throw DataPacketError(u"Name too long for a data packet: "_s + QString::fromLatin1(name));
        m_written.bytes.append(static_cast<char>(name.size()));
        m_written.bytes.append(name);
    }

    void property(const PacketProperty &property)
    {
        name(property.name);
        number<std::uint32_t>(property.typeWord);
        // The value must already carry its own element count or length prefix where the type word
        // calls for one, as the reader leaves it.
        m_written.bytes.append(property.value);
    }

    void field(const PacketField &field)
    {
        name(field.name);
        number<std::uint32_t>(field.typeWord);
        number<std::uint16_t>(field.attributes);
        number<std::uint16_t>(static_cast<std::uint16_t>(field.properties.size()));
        for (const PacketProperty &p : field.properties)
            property(p);
    }

    void row(const std::vector<PacketField> &fields, const PacketRow &row);
    void value(const PacketField &field, const FieldValue &value);
    void prefixed(int prefixSize, const QByteArray &bytes);
    void integer(int size, std::int64_t value);

    DataPacketWriter::Written &written() { return m_written; }

private:
    DataPacketWriter::Written m_written;
};

void Output::row(const std::vector<PacketField> &fields, const PacketRow &row)
{
    // Checked before anything is appended, because both loops below index values and fields
    // together.
    if (row.values.size() != fields.size())
        throw DataPacketError(u"A row has "_s + QString::number(row.values.size()) + u" values for "_s
                              + QString::number(fields.size()) + u" fields"_s);
    m_written.bytes.append(static_cast<char>(row.status));
    QByteArray blanks((static_cast<qsizetype>(fields.size()) + 3) / 4, '\0');
    for (std::size_t i = 0; i < fields.size(); ++i) {
        int blank = 0;
        if (std::holds_alternative<PacketValue::Null>(row.values[i]))
            blank = BlankNull;
        else if (std::holds_alternative<PacketValue::NotChanged>(row.values[i]))
            blank = BlankNotChanged;
        // Each field gets two bits, lowest first: a null at index 5 sets 1 << 2 = 0x04 in byte 1.
        // A field with a value keeps 0.
        blanks.data()[i / 4] = static_cast<char>(blanks.at(static_cast<qsizetype>(i / 4)) | (blank << (2 * (i % 4))));
    }
    m_written.bytes.append(blanks);
    // The blank bits must precede all values, hence the second loop. Blank fields add no bytes,
    // and the reader skips them by those bits.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!std::holds_alternative<PacketValue::Null>(row.values[i])
            && !std::holds_alternative<PacketValue::NotChanged>(row.values[i]))
            value(fields[i], row.values[i]);
    }
}

void Output::value(const PacketField &field, const FieldValue &value)
{
    const auto mismatch
        = [&field] { return DataPacketError(u"Value does not suit field "_s + QString::fromLatin1(field.name)); };
    switch (field.typeCode()) {
    case TypeInt:
    case TypeUInt:
    case TypeBool:
    case TypeDate:
    case TypeTime:
        if (!std::holds_alternative<std::int64_t>(value))
            throw mismatch();
        // Dates and times take 4 bytes whatever size the field declares, just as the reader takes
        // them.
        integer(field.typeCode() == TypeDate || field.typeCode() == TypeTime ? 4 : field.size(),
                std::get<std::int64_t>(value));
        return;
    case TypeFloat:
    case TypeTimeStamp:
        if (!std::holds_alternative<double>(value))
            throw mismatch();
        number<double>(std::get<double>(value));
        return;
    case TypeBcd:
    case TypeFmtBcd: {
        if (!std::holds_alternative<Bcd>(value))
            throw mismatch();
        const Bcd::Bytes &bytes = std::get<Bcd>(value).bytes();
        // The full array is written even if the field declares another size, which matches the
        // reader's first attempt.
        m_written.bytes.append(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        return;
    }
    case TypeSqlTimeStamp: {
        const auto *stamp = std::get_if<PacketValue::SqlTimeStamp>(&value);
        if (!stamp)
            throw mismatch();
        number<std::int16_t>(stamp->year);
        for (const std::uint16_t part : {stamp->month, stamp->day, stamp->hour, stamp->minute, stamp->second})
            number<std::uint16_t>(part);
        number<std::uint32_t>(stamp->fraction);
        return;
    }
    case TypeUnicode: {
        if (!std::holds_alternative<QString>(value))
            throw mismatch();
        const QString &text = std::get<QString>(value);
        QByteArray utf16(text.size() * 2, '\0');
        // The conversion fixes the byte order on any host. The prefix written next counts these
        // bytes, not characters: "ab" gives 4.
        qToLittleEndian<char16_t>(text.utf16(), text.size(), utf16.data());
        prefixed(field.size(), utf16);
        return;
    }
    case TypeZString:
    case TypeBytes:
        if (const auto *external = std::get_if<PacketValue::ExternalBlob>(&value)) {
            // Only one offset can be reported, so a second external blob in the packet is refused,
            // as is a field without a 4-byte length prefix.
            if (field.size() != 4 || !field.isVarying() || m_written.externalBlobOffset >= 0)
                throw mismatch();
            // Its length goes into the four bytes before it: one cut there
            // would have the bytes after it read as the row's other fields.
            if (external->length > 0xFFFFFFFFLL)
                throw DataPacketError(u"A blob of "_s + QString::number(external->length)
                                      + u" bytes is too long for its field"_s);
            integer(4, external->length);
            // Taken after the prefix, so it is where the blob's first byte belongs. Fields and
            // rows that follow are appended from this same offset, and the caller must put the
            // blob between the two parts.
            m_written.externalBlobOffset = m_written.bytes.size();
            m_written.externalBlobLength = external->length;
            return;
        }
        if (!std::holds_alternative<QByteArray>(value))
            throw mismatch();
        if (field.isVarying())
            prefixed(field.size(), std::get<QByteArray>(value));
        else
            m_written.bytes.append(std::get<QByteArray>(value).leftJustified(field.size(), '\0', true));
        return;
    default:
        throw DataPacketError(u"Cannot write field "_s + QString::fromLatin1(field.name) + u" of type "_s
                              + QString::number(field.typeCode()));
    }
}

void Output::prefixed(int prefixSize, const QByteArray &bytes)
{
    // The largest length the prefix can hold: 255 for one byte, 65535 for two. Sizes of four and
    // up skip the shift, which would be undefined from 64 bits on.
    const std::int64_t limit = prefixSize >= 4 ? 0xFFFFFFFFLL : (std::int64_t{1} << (8 * prefixSize)) - 1;
    if (bytes.size() > limit)
        throw DataPacketError(u"A value of "_s + QString::number(bytes.size()) + u" bytes is too long for its field"_s);
    integer(prefixSize, bytes.size());
    m_written.bytes.append(bytes);
}

// Keeps the low bytes of the value, so signed and unsigned fields share one path: -1 in 2 bytes is
// FF FF, which the reader turns back into -1 for a signed field.
void Output::integer(int size, std::int64_t value)
{
    switch (size) {
    case 1:
        number<std::uint8_t>(static_cast<std::uint8_t>(value));
        return;
    case 2:
        number<std::uint16_t>(static_cast<std::uint16_t>(value));
        return;
    case 4:
        number<std::uint32_t>(static_cast<std::uint32_t>(value));
        return;
    case 8:
        number<std::int64_t>(value);
        return;
    default:
        throw DataPacketError(u"Integer of "_s + QString::number(size) + u" bytes"_s);
    }
}

} // namespace

DataPacketWriter::Written DataPacketWriter::write(const DataPacket &packet)
{
    // The version stands ahead of the fields, so their types must be looked through first. One
    // field with a code above 11 is enough for version 2.
    bool version2 = false;
    for (const PacketField &field : packet.fields)
        version2 = version2 || field.typeCode() > LastVersion1Code;

    Output out;
    out.number<std::uint32_t>(Magic);
    out.number<std::uint16_t>(version2 ? 2 : 1);
    out.number<std::uint16_t>(0);
    out.number<std::uint32_t>(HeaderSize);
    out.number<std::uint16_t>(static_cast<std::uint16_t>(packet.fields.size()));
    out.number<std::uint32_t>(static_cast<std::uint32_t>(packet.rows.size()));
    // Positions are kept, not pointers, because the array may move in memory as it grows.
    const qsizetype flagsAt = out.written().bytes.size();
    out.number<std::uint32_t>(MetadataIncluded | ContainsMetadataLength);
    const qsizetype rowOffsetAt = out.written().bytes.size();
    out.number<std::uint16_t>(0);

    for (const PacketField &field : packet.fields)
        out.field(field);
    out.number<std::uint16_t>(static_cast<std::uint16_t>(packet.properties.size()));
    for (const PacketProperty &property : packet.properties)
        out.property(property);

    // At this point the array ends where the first row will start, so its size is the row offset.
    // Appending a row earlier would make it wrong. With 65536 bytes or more the offset stays 0 and
    // ContainsMetadataLength is cleared, which makes the reader skip its comparison.
    QByteArray &bytes = out.written().bytes;
    // The row offset fits 16 bits only for small metadata; beyond, the flag says so.
    if (bytes.size() <= 0xFFFF)
        qToLittleEndian<std::uint16_t>(static_cast<std::uint16_t>(bytes.size()), bytes.data() + rowOffsetAt);
    else
        qToLittleEndian<std::uint32_t>(MetadataIncluded, bytes.data() + flagsAt);

    for (const PacketRow &row : packet.rows)
        out.row(packet.fields, row);
    return out.written();
}
