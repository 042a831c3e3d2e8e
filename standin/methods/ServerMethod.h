#pragma once

#include "DbxWire.h"
#include "MethodScope.h"
#include "MethodValue.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// A server method as the service publishes it: the name a client prepares,
// its parameters in ordinal order (the return value last), and what runs.
struct ServerMethod
{
    struct Parameter
    {
        DbxDataType type = DbxDataType::Unknown;
        DbxDirection direction = DbxDirection::Unknown;
        QString name;
    };

    QString name;
    std::vector<Parameter> parameters;
    // Reads the in-values and sets the out and return values; a refusal
    // throws Exception.
    std::function<void(MethodScope, MethodValues &)> run;
    // For a method that takes a stream in parts: given the length the
    // client announces, the most that may be pulled, or a refusal
    // (Exception) before anything more is read. A method without it takes
    // no stream beyond what comes inline.
    std::function<std::int64_t(MethodScope, std::int64_t announced)> admitStream = {};
};
