#pragma once

#include "common/Exception.h"

#include <QString>

#include <cstdint>

// A message that does not follow the protocol. The texts follow the
// Delphi client's own (TDBXError from Data.DBXStream.pas) where it has one.
class DbxProtocolError : public Exception
{
public:
    using Exception::Exception;

    // A reply, or a stream pulled in parts, past the size no real one reaches.
    static DbxProtocolError replyTooLarge(std::int64_t limit)
    {
        return DbxProtocolError(QStringLiteral("Reply of more than %1 bytes from the server").arg(limit));
    }
};
