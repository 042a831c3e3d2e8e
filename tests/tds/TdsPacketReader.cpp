#include "tds/TdsPacketReader.h"

#include "tds/TdsConstants.h"
#include "tds/TdsReader.h"

#include <utility>

void TdsPacketReader::feed(const QByteArray &bytes)
{
    m_buffer.append(bytes);
}

std::optional<TdsMessage> TdsPacketReader::next()
{
    while (!m_broken && takePacket()) {
        if (m_complete) {
            m_complete = false;
            m_inMessage = false;
            return std::exchange(m_message, {});
        }
    }
    return std::nullopt;
}

// Moves one whole packet from the buffer into the message being built.
bool TdsPacketReader::takePacket()
{
    if (m_buffer.size() < tds::HeaderSize)
        return false;
    TdsReader header(m_buffer.left(tds::HeaderSize));
    const quint8 type = header.u8();
    const quint8 status = header.u8();
    const quint16 length = header.u16BigEndian();
    if (length < tds::HeaderSize || (m_inMessage && type != m_message.type)) {
        m_broken = true;
        return false;
    }
    if (m_buffer.size() < length)
        return false;
    m_message.type = type;
    m_message.payload.append(m_buffer.mid(tds::HeaderSize, length - tds::HeaderSize));
    m_buffer.remove(0, length);
    m_inMessage = true;
    m_complete = (status & tds::StatusEndOfMessage) != 0;
    m_broken = m_message.payload.size() > tds::MaxMessageSize;
    return !m_broken;
}
