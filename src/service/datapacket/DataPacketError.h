#pragma once

#include "common/Exception.h"

// A data packet that cannot be read or written.
class DataPacketError : public Exception
{
public:
    using Exception::Exception;
};
