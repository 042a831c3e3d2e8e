/*
 * Wraps a data packet as a byte-array variant stream and unwraps it again, telling a missing
 * packet from a malformed one. The header is also available alone, for a caller that sends the
 * bytes separately.
 */
#include "service/datasnap/DbxVariant.h"

#include "service/datasnap/DbxProtocolError.h"
#include "service/datasnap/DbxWire.h"

#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

// VType values of the Delphi variant stream.
constexpr std::int32_t VarEmpty = 0;
constexpr std::int32_t VarNull = 1;

} // namespace

namespace DbxVariant {

// A count of 2 gives 03 02 followed by seven zero bytes.
QByteArray byteArrayHeader(std::int64_t count)
{
    QByteArray header(ByteArrayHeaderLength, '\0');
    header[0] = DbxWire::VariantByteArray;
    qToLittleEndian<std::int64_t>(count, header.data() + 1);
    return header;
}

QByteArray fromByteArray(const QByteArray &bytes)
{
    return byteArrayHeader(bytes.size()) + bytes;
}

std::optional<QByteArray> toByteArray(const QByteArray &stream)
{
    if (stream.isEmpty() || stream[0] == DbxWire::VariantEmpty)
        return std::nullopt;
    if (stream[0] == DbxWire::VariantByteArray) {
        if (stream.size() < ByteArrayHeaderLength)
            throw DbxProtocolError(u"Truncated variant stream"_s);
        const auto count = qFromLittleEndian<std::int64_t>(stream.constData() + 1);
        // The count must match exactly: trailing bytes are refused like missing ones, and so is a
        // negative count.
        if (count != stream.size() - ByteArrayHeaderLength)
            throw DbxProtocolError(u"Variant byte count "_s + QString::number(count) + u" does not match its stream"_s);
        if (count == 0)
            return std::nullopt;
        return stream.mid(ByteArrayHeaderLength);
    }
    // The marker and a 4-byte type code must be present before the type can be read. Of these
    // variants only Empty and Null are accepted, both meaning no packet.
    if (stream[0] == DbxWire::VariantStreamed && stream.size() >= 5) {
        const auto vtype = qFromLittleEndian<std::int32_t>(stream.constData() + 1);
        if (vtype == VarEmpty || vtype == VarNull)
            return std::nullopt;
        throw DbxProtocolError(u"Variant of type "_s + QString::number(vtype) + u" where a data packet was expected"_s);
    }
    throw DbxProtocolError(u"Malformed variant stream"_s);
}

} // namespace DbxVariant
