#pragma once

#include "service/datapacket/DataPacket.h"

#include <QString>

#include <cstdint>
#include <memory>

class SequenceSource;

// The upload record the service stores: one row of eight fields, sent as
// the change log (Delta) of an in-memory client dataset. The archive is
// not read into memory: its bytes are streamed into the packet from the
// file, so memory stays flat whatever the archive's size.
struct UploadRecord
{
    QString userName;
    QString clientPath;
    // Megabytes scaled by 10 000; the field keeps two places, the rest is cut.
    std::int64_t fileSize = 0;
    QString archivePath;
    QString fileName;
    QString uploadType;
    QString ip;
    QString remark;

    // The schema of the record: field names, types, sizes and properties
    // as a client dataset with these FieldDefs writes them.
    static std::vector<PacketField> fields();
    // The Delta with the archive left as a gap of archiveSize bytes.
    DataPacket delta(std::int64_t archiveSize) const;
    // The OleVariant stream UpdateFile sends: the variant header, the
    // Delta, and the archive file in its gap. Throws when the archive
    // cannot be opened.
    std::unique_ptr<SequenceSource> deltaStream() const;
};
