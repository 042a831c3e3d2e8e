#pragma once

#include "Exception.h"

// A message that does not follow the protocol. The texts follow the
// Delphi client's own (TDBXError from Data.DBXStream.pas) where it has one.
class DbxProtocolError : public Exception
{
public:
    using Exception::Exception;
};
