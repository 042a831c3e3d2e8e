#pragma once

#include "service/datapacket/DataPacket.h"
#include "service/datapacket/DataPacketInput.h"

#include <functional>

// Reads the binary data packet a client dataset loads: header, field
// descriptors with their properties, dataset properties and rows. Driven
// by each field's type word, so it reads what any provider writes for the
// types a table of ours can hold; every length is checked against the
// bytes left, and anything else throws DataPacketError.
class DataPacketReader
{
public:
    static DataPacket read(const QByteArray &bytes);

    // Called for each varying-length value with its field and length,
    // before its bytes: returns true when it has taken the bytes from the
    // input itself (the row then holds an ExternalBlob of that length).
    using BlobDiversion = std::function<bool(const PacketField &, std::int64_t length, DataPacketInput &)>;
    // Reads the packet as it arrives, once: BCD values only at the width
    // midas writes.
    static DataPacket read(DataPacketInput &input, const BlobDiversion &divert);
};
