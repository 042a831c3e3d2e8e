/*
 * Converts the message to UTF-8 once, so that what() can return a pointer without allocating.
 */
#include "common/Exception.h"

#include <utility>

using namespace Qt::StringLiterals;

// m_utf8 is made from the member, not the moved-from parameter, so m_message must stay declared
// before it.
Exception::Exception(QString message)
    : m_message(std::move(message))
    , m_utf8(m_message.toUtf8())
{
}

AbortException::AbortException()
    : Exception(u"Operation aborted"_s)
{
}
