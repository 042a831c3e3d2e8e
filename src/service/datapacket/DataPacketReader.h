#pragma once

#include "DataPacket.h"

// Reads the binary data packet a client dataset loads: header, field
// descriptors with their properties, dataset properties and rows. Driven
// by each field's type word, so it reads what any provider writes for the
// types a table of ours can hold; every length is checked against the
// bytes left, and anything else throws DataPacketError.
class DataPacketReader
{
public:
    static DataPacket read(const QByteArray &bytes);
};
