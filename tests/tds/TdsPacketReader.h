#pragma once

#include "tds/TdsMessage.h"

#include <optional>

// Joins the packets arriving on a connection into messages. Once a header
// contradicts itself the stream cannot be resynchronised, so the reader stays
// broken and the connection is to be closed.
class TdsPacketReader
{
public:
    void feed(const QByteArray &bytes);
    // The next complete message, if one has arrived.
    std::optional<TdsMessage> next();
    bool broken() const { return m_broken; }

private:
    bool takePacket();

    QByteArray m_buffer;
    TdsMessage m_message;
    bool m_inMessage = false;
    bool m_complete = false;
    bool m_broken = false;
};
