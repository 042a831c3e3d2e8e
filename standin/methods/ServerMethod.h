#pragma once

#include "service/datasnap/DbxWire.h"

#include "methods/MethodScope.h"
#include "methods/MethodValue.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class DataPacketInput;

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
    // For a method whose data packet may be too large for memory: reads
    // the packet of its OleVariant parameter as it arrives (inline or
    // pulled in parts) and returns the parameter's value, or refuses
    // (Exception), before reading, what it will not take. A method without
    // it takes no packet beyond what comes inline.
    std::function<MethodValue(MethodScope, DataPacketInput &packet)> receivePacket = {};
};
