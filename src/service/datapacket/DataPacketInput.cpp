/*
 * Serves a packet from memory, with take and pass advancing one shared position.
 */
#include "service/datapacket/DataPacketInput.h"

QByteArray DataPacketBuffer::take(std::int64_t count)
{
    const QByteArray part = m_bytes.mid(m_position, count);
    m_position += count;
    return part;
}

void DataPacketBuffer::pass(std::int64_t count, const Sink &sink)
{
    // sliced requires the range to lie within the buffer.
    sink(QByteArrayView(m_bytes).sliced(m_position, count));
    m_position += count;
}
