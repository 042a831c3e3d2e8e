#pragma once

#include "tds/TdsParameter.h"

#include <vector>

// One remote procedure call. A parameter of a type the responder cannot
// decode ends the list, and unsupportedType names that type.
struct TdsRpcRequest
{
    quint16 procedureId = 0; // 0 when the procedure was called by name
    QString procedure;
    std::vector<TdsParameter> parameters;
    quint8 unsupportedType = 0;
};
