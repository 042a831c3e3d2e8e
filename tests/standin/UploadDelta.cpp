/*
 * Builds the bytes of a one-row change log: it describes eight columns, fills one new row and
 * hands both to DataPacketWriter. The row's values carry no names, so they must stand in the order
 * of the fields.
 */
#include "standin/UploadDelta.h"

#include "common/AnsiCodePage.h"

#include "service/datapacket/DataPacket.h"
#include "service/datapacket/DataPacketFormat.h"
#include "service/datapacket/DataPacketWriter.h"

using namespace DataPacketFormat;

namespace {

// Widths up to 253 get a one-byte length prefix, larger ones two bytes: F_USERNAME with 20 takes
// one, F_CLIENTPATH with 500 takes two.
PacketField text(const QByteArray &name, int size)
{
    return {
        name, typeWord(TypeZString, size <= 253 ? 1 : 2, Varying), 0, {PacketProperty::uint16(WidthProperty, size)}};
}

FieldValue textValue(const QString &value)
{
    return value.isEmpty() ? QByteArray(1, '\0') : AnsiCodePage::fromUnicode(value);
}

} // namespace

QByteArray UploadDelta::packet() const
{
    DataPacket delta;
    delta.fields = {text("F_USERNAME", 20),
                    text("F_CLIENTPATH", 500),
                    {"F_FILESIZE",
                     typeWord(TypeBcd, BcdWireLength),
                     0,
                     {PacketProperty::uint16(DecimalsProperty, 2), PacketProperty::uint16(WidthProperty, 32)}},
                    {"F_FILE", typeWord(TypeBytes, 4, Varying), 0, {PacketProperty::text(SubtypeProperty, "Binary")}},
                    text("F_FILENAME", 50),
                    text("F_TYPE", 20),
                    text("f_IP", 30),
                    text("F_REMARK", 200)};
    delta.properties = {PacketProperty::uint32(DeltaProperty, 1)};
    // fileSize counts ten-thousandths, so 12 300 goes out as 1.23 with two decimals.
    delta.rows = {{RowNew,
                   {textValue(userName), textValue(clientPath), Bcd::fromCurrency(fileSize, 32, 2),
                    file.isEmpty() ? FieldValue(PacketValue::Null{}) : FieldValue(file), textValue(fileName),
                    textValue(type), textValue(ip), textValue(remark)}}};
    return DataPacketWriter::write(delta).bytes;
}
