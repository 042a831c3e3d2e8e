#pragma once

#include "service/datapacket/DataPacketInput.h"
#include "service/datasnap/DbxJson.h"

#include <functional>

// The data packet of an OleVariant parameter as a client sends it: a
// first segment in the execute's row, the rest in chunks the client sends
// one at a time on the service's request, pulled only when the method
// reads that far. The variant's header announces the packet's length up
// front; the client must send exactly that many bytes and mark the chunk
// that completes them as its last. Anything else throws DbxProtocolError.
class IncomingPacket final : public DataPacketInput
{
public:
    // Asks the client for its next chunk and returns it.
    using Pull = std::function<DbxJson::Data()>;

    IncomingPacket(const QByteArray &firstSegment, bool inParts, std::int64_t maxLength, Pull pull);

    std::int64_t size() const override { return m_size; }
    std::int64_t position() const override { return m_position; }
    QByteArray take(std::int64_t count) override;
    void pass(std::int64_t count, const Sink &sink) override;
    // After the method has read the packet: the client's stream must end
    // with it.
    void finish();

private:
    QByteArrayView nextPiece(std::int64_t wanted);
    void pullChunk();

    Pull m_pull;
    QByteArray m_segment;
    qsizetype m_segmentPosition = 0;
    std::int64_t m_size = 0;
    std::int64_t m_position = 0;
    std::int64_t m_received = 0;
    bool m_ended = true;
};
