/*
 * Turns upload log entries into the bytes of a data packet: write() declares the fields, adds one
 * row per entry through rowOf(), and hands the whole to DataPacketWriter. No entries give a packet
 * with fields and no rows.
 */
#include "methods/UploadLogPacket.h"

#include "service/datapacket/DataPacketWriter.h"

#include "methods/ProviderFields.h"

using ProviderFields::text;
using ProviderFields::textValue;

namespace {

// Each text column takes its width from here twice, for the field's declaration and for its
// values, so the two cannot drift apart.
enum Width { UserName = 20, MoveTel = 20, ClientName = 100, Path = 500, Type = 10, Remark = 200, Ip = 100 };

PacketRow rowOf(const UploadLogEntry &entry)
{
    // The values stand in the order of the fields in write(); a new column must go into both lists
    // at the same position.
    return {0,
            {entry.autoId, ProviderFields::timeStampValue(entry.date), textValue(entry.userName, UserName),
             textValue(entry.moveTel, MoveTel), textValue(entry.clientName, ClientName),
             textValue(entry.clientPath, Path), textValue(entry.serverPath, Path), textValue(entry.type, Type),
             entry.fileSize, textValue(entry.remark, Remark), textValue(entry.ip, Ip)}};
}

} // namespace

QByteArray UploadLogPacket::write(const std::vector<UploadLogEntry> &entries)
{
    DataPacket packet;
    packet.fields = {ProviderFields::integer("F_AUTOID"),
                     ProviderFields::timeStamp("F_DATE"),
                     text("F_USERNAME", UserName),
                     text("F_MOVETEL", MoveTel),
                     text("F_CLIENTNAME", ClientName),
                     text("F_CLIENTPATH", Path),
                     text("F_SERVERPATH", Path),
                     text("F_TYPE", Type),
                     ProviderFields::floatingPoint("F_FILESIZE"),
                     text("F_REMARK", Remark),
                     text("F_IP", Ip)};
    for (const UploadLogEntry &entry : entries)
        packet.rows.push_back(rowOf(entry));
    return DataPacketWriter::write(packet).bytes;
}
