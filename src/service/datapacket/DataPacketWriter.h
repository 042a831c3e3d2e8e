#pragma once

#include "service/datapacket/DataPacket.h"

// Writes a data packet in the binary form midas writes, so that a Delphi
// client dataset (or provider) reads it. A value must suit its field's
// type word; one ExternalBlob may stand for bytes that are streamed into
// the packet later, at the offset the writer reports.
class DataPacketWriter
{
public:
    struct Written
    {
        QByteArray bytes;
        // Where the external blob's bytes belong, or -1.
        qsizetype externalBlobOffset = -1;
        std::int64_t externalBlobLength = 0;
    };

    static Written write(const DataPacket &packet);
};
