/*
 * Checks a client's byte-array variant against the length in its header while a method reads it
 * piece by piece. One segment is held at a time: m_received counts the bytes that have arrived and
 * m_position those handed out, and a new chunk is pulled only when the segment is used up.
 * finish() must follow the last read, to check that the stream ends there.
 */
#include "connection/IncomingPacket.h"

#include "service/datasnap/DbxProtocolError.h"
#include "service/datasnap/DbxVariant.h"
#include "service/datasnap/DbxWire.h"

#include <QtEndian>

#include <utility>

using namespace Qt::StringLiterals;

IncomingPacket::IncomingPacket(const QByteArray &firstSegment, bool inParts, std::int64_t maxLength, Pull pull)
    : m_pull(std::move(pull))
    , m_ended(!inParts)
{
    if (firstSegment.size() < DbxVariant::ByteArrayHeaderLength || firstSegment[0] != DbxWire::VariantByteArray) {
        if (inParts)
            throw DbxProtocolError(u"A stream in parts that is no byte array"_s);
        DbxVariant::toByteArray(firstSegment); // Null or Empty: no packet; anything else throws
        // The size stays 0 and the stream counts as ended, so finish() passes without a pull.
        return;
    }
    m_size = qFromLittleEndian<std::int64_t>(firstSegment.constData() + 1);
    if (m_size < 0 || m_size > maxLength)
        throw DbxProtocolError(u"A stream parameter of "_s + QString::number(m_size) + u" bytes"_s);
    m_segment = firstSegment.sliced(DbxVariant::ByteArrayHeaderLength);
    m_received = m_segment.size();
    if (m_received > m_size || (m_ended && m_received != m_size))
        throw DbxProtocolError(u"Variant byte count "_s + QString::number(m_size) + u" does not match its stream"_s);
}

QByteArray IncomingPacket::take(std::int64_t count)
{
    QByteArray bytes;
    bytes.reserve(count);
    pass(count, [&bytes](const QByteArray &piece) { bytes.append(piece); });
    return bytes;
}

void IncomingPacket::pass(std::int64_t count, const Sink &sink)
{
    while (count > 0) {
        const QByteArrayView piece = nextPiece(count);
        m_segmentPosition += piece.size();
        m_position += piece.size();
        count -= piece.size();
        // The piece points into m_segment, which the next pull replaces; a sink that keeps the
        // bytes must copy them.
        sink(QByteArray::fromRawData(piece.data(), piece.size()));
    }
}

QByteArrayView IncomingPacket::nextPiece(std::int64_t wanted)
{
    while (m_segmentPosition >= m_segment.size())
        pullChunk();
    return QByteArrayView(m_segment)
        .sliced(m_segmentPosition)
        .first(std::min<qsizetype>(wanted, m_segment.size() - m_segmentPosition));
}

void IncomingPacket::finish()
{
    if (m_position != m_size)
        throw DbxProtocolError(u"The method left part of its stream unread"_s);
    // All bytes may be read with no last mark seen yet; then one more chunk is pulled, and only an
    // empty one marked last passes.
    if (!m_ended)
        pullChunk();
    if (!m_ended || m_segmentPosition != m_segment.size())
        throw DbxProtocolError(u"A stream longer than it announced"_s);
}

void IncomingPacket::pullChunk()
{
    if (m_ended)
        throw DbxProtocolError(u"The stream ended before its announced "_s + QString::number(m_size) + u" bytes"_s);
    DbxJson::Data chunk = m_pull();
    m_ended = chunk.count <= 0;
    m_received += chunk.bytes.size();
    // An empty chunk not marked last is refused too, or a client could keep nextPiece() pulling
    // forever.
    if (m_received > m_size || (m_ended && m_received != m_size) || (!m_ended && chunk.bytes.isEmpty()))
        throw DbxProtocolError(u"A stream that does not keep to its announced "_s + QString::number(m_size)
                               + u" bytes"_s);
    m_segment = std::move(chunk.bytes);
    m_segmentPosition = 0;
}
