/*
 * Serves reads from a byte array through a cursor; peek, next and take first check the bounds, so
 * a read that throws leaves the cursor where it was.
 */
#include "service/datasnap/DbxInput.h"

#include "service/datasnap/DbxProtocolError.h"

#include <utility>

using namespace Qt::StringLiterals;

DbxBufferInput::DbxBufferInput(QByteArray bytes)
    : m_bytes(std::move(bytes))
{
}

void DbxBufferInput::require(std::int64_t count) const
{
    // Subtracting from the size, not adding to the position, keeps a huge count from overflowing.
    if (count < 0 || count > m_bytes.size() - m_position)
        throw DbxProtocolError(u"Read error"_s);
}

char DbxBufferInput::peek()
{
    require(1);
    return m_bytes.at(static_cast<qsizetype>(m_position));
}

char DbxBufferInput::next()
{
    require(1);
    return m_bytes.at(static_cast<qsizetype>(m_position++));
}

QByteArray DbxBufferInput::take(std::int64_t count)
{
    require(count);
    const QByteArray part = m_bytes.mid(m_position, count);
    m_position += count;
    return part;
}
