#pragma once

#include "service/datapacket/DataPacket.h"

#include <QByteArray>

// The XML form of a data packet, as a client dataset saves it
// (<DATAPACKET Version="2.0">), in UTF-8: 8-bit strings are read in the
// ANSI code page first. For looking into packets, not for round trips.
class DataPacketXml
{
public:
    static QByteArray write(const DataPacket &packet);
};
