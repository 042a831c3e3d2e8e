#pragma once

#include "service/datapacket/DataPacket.h"

#include <QDateTime>
#include <QString>

// Field descriptions and values as the vendor's provider (TDataSetProvider
// over its database tables) writes them into a data packet: WIDTH and
// DECIMALS as Int32 properties, strings as bytes of the ANSI code page.
namespace ProviderFields {

// ZSTRING with a one-byte length prefix up to 254 bytes, else two bytes,
// as a provider decides (Size < 255).
PacketField text(const QByteArray &name, int width);
PacketField bcd(const QByteArray &name, int precision, int places);
PacketField integer(const QByteArray &name);
PacketField timeStamp(const QByteArray &name);
PacketField floatingPoint(const QByteArray &name);

// The text in the code page, cut at a character boundary to the field's
// width: a provider's column can hold no more.
QByteArray textValue(const QString &text, int width);
// Milliseconds counted so that 0001-01-01 00:00 is one day (TIMESTAMP).
double timeStampValue(const QDateTime &wallClock);

} // namespace ProviderFields
