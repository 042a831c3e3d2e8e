/*
 * Hands out bytes from one buffered piece at a time and fetches the next when that is used up; the
 * stream position keeps counting across refills and discards, while the buffer position restarts.
 */
#include "service/datasnap/DbxStreamInput.h"

#include <algorithm>

char DbxStreamInput::peek()
{
    if (m_bufferPosition >= m_buffer.size())
        fill();
    return m_buffer.at(m_bufferPosition);
}

char DbxStreamInput::next()
{
    beforeNext();
    const char c = peek();
    ++m_bufferPosition;
    ++m_position;
    return c;
}

QByteArray DbxStreamInput::take(std::int64_t count)
{
    beforeTake(count);
    QByteArray out;
    out.reserve(count);
    while (out.size() < count) {
        if (m_bufferPosition >= m_buffer.size())
            fill();
        const qsizetype piece = std::min<qsizetype>(count - out.size(), m_buffer.size() - m_bufferPosition);
        out.append(m_buffer.constData() + m_bufferPosition, piece);
        m_bufferPosition += piece;
        m_position += piece;
    }
    return out;
}

void DbxStreamInput::discardBuffered()
{
    m_buffer.clear();
    m_bufferPosition = 0;
}

void DbxStreamInput::fill()
{
    // Replaces the old piece outright, so callers must have consumed all of it first.
    m_buffer = nextPiece();
    m_bufferPosition = 0;
}
