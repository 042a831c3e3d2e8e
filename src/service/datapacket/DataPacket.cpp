/*
 * Builds packet properties in their wire form and reads them back, and answers questions about
 * fields from their type words. The factories pair a type word with little-endian bytes; integer()
 * undoes that for fixed integers, and isDelta relies on it to read the packet's delta flag.
 */
#include "service/datapacket/DataPacket.h"

#include "service/datapacket/DataPacketFormat.h"

#include <QtEndian>

using namespace DataPacketFormat;

namespace {

template<typename T>
QByteArray littleEndian(T value)
{
    QByteArray bytes(sizeof(T), '\0');
    qToLittleEndian<T>(value, bytes.data());
    return bytes;
}

} // namespace

PacketProperty PacketProperty::uint16(const QByteArray &name, std::uint16_t value)
{
    // The namespace is spelled out because the member typeWord hides the function of that name.
    return {name, DataPacketFormat::typeWord(TypeUInt, 2), littleEndian(value)};
}

PacketProperty PacketProperty::int32(const QByteArray &name, std::int32_t value)
{
    return {name, DataPacketFormat::typeWord(TypeInt, 4), littleEndian(value)};
}

PacketProperty PacketProperty::uint32(const QByteArray &name, std::uint32_t value)
{
    return {name, DataPacketFormat::typeWord(TypeUInt, 4), littleEndian(value)};
}

PacketProperty PacketProperty::text(const QByteArray &name, const QByteArray &value)
{
    // "Binary" becomes 7 bytes with its NUL, so the value is the prefix 07 00 followed by those 7
    // bytes.
    const QByteArray terminated = value + '\0';
    return {name, DataPacketFormat::typeWord(TypeZString, 2, Varying),
            littleEndian(static_cast<std::uint16_t>(terminated.size())) + terminated};
}

std::int64_t PacketProperty::integer(std::int64_t fallback) const
{
    const int code = static_cast<int>((typeWord & TypeMask) >> TypeShift);
    // Varying and array values start with a length or count, so their bytes are not a plain
    // integer.
    if ((code != TypeInt && code != TypeUInt) || (typeWord & (Varying | ArrayOf)))
        return fallback;
    // The width is taken from the bytes present, not from the type word's size; other lengths give
    // the fallback.
    switch (value.size()) {
    case 1:
        // The byte 0xFF reads as -1 for INT and 255 for UINT.
        return code == TypeInt ? static_cast<std::int8_t>(value[0]) : static_cast<std::uint8_t>(value[0]);
    case 2:
        return code == TypeInt ? qFromLittleEndian<std::int16_t>(value.constData())
                               : qFromLittleEndian<std::uint16_t>(value.constData());
    case 4:
        return code == TypeInt ? qFromLittleEndian<std::int32_t>(value.constData())
                               : qFromLittleEndian<std::uint32_t>(value.constData());
    case 8:
        return qFromLittleEndian<std::int64_t>(value.constData());
    default:
        return fallback;
    }
}

int PacketField::typeCode() const
{
    return static_cast<int>((typeWord & TypeMask) >> TypeShift);
}

int PacketField::size() const
{
    // For a varying field this is the width of the length prefix, not the length of the data.
    return static_cast<int>(typeWord & SizeMask);
}

bool PacketField::isVarying() const
{
    return typeWord & Varying;
}

// The first match wins. The pointer refers into properties and is invalid once that vector is
// changed or destroyed.
const PacketProperty *PacketField::property(const QByteArray &propertyName) const
{
    for (const PacketProperty &candidate : properties) {
        if (candidate.name == propertyName)
            return &candidate;
    }
    return nullptr;
}

bool DataPacket::isDelta() const
{
    for (const PacketProperty &candidate : properties) {
        // The first property of this name decides; one that is not a fixed integer counts as 0,
        // hence not a delta.
        if (candidate.name == DeltaProperty)
            return candidate.integer(0) == 1;
    }
    return false;
}
