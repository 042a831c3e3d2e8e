/*
 * Serves a packet held in memory, moving one read position forward.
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
    // The piece is only a view of the buffer, so a sink that keeps it must copy it.
    sink(QByteArray::fromRawData(m_bytes.constData() + m_position, static_cast<qsizetype>(count)));
    m_position += count;
}
