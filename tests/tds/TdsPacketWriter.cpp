/*
 * Splits a reply into chunks that fit one packet beside the header and flags the last as the end
 * of the message.
 */
#include "tds/TdsPacketWriter.h"

#include "tds/TdsConstants.h"
#include "tds/TdsWriter.h"

QByteArray TdsPacketWriter::frame(quint8 type, const QByteArray &payload)
{
    constexpr qsizetype room = tds::PacketSize - tds::HeaderSize;
    QByteArray packets;
    qsizetype offset = 0;
    // The body runs at least once, so an empty payload still yields one packet, flagged last.
    do {
        const QByteArray chunk = payload.mid(offset, room);
        offset += chunk.size();
        packets.append(packet(type, chunk, offset >= payload.size()));
    } while (offset < payload.size());
    return packets;
}

QByteArray TdsPacketWriter::packet(quint8 type, const QByteArray &chunk, bool last)
{
    TdsWriter out;
    out.u8(type);
    out.u8(last ? tds::StatusEndOfMessage : 0);
    out.u16BigEndian(static_cast<quint16>(tds::HeaderSize + chunk.size()));
    out.u16BigEndian(tds::ServerProcessId);
    // Wraps from 255 to 0.
    out.u8(m_packetId++);
    out.u8(0); // window, unused
    out.bytes(chunk);
    return out.data();
}
