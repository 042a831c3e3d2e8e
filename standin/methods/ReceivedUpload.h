#pragma once

#include "methods/UploadAdmissions.h"
#include "stores/ArchiveStore.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class DataPacketInput;
struct DataPacket;

// The upload record as UpdateFile receives it: the change log (Delta) of
// the client's upload table, holding exactly one inserted row. Fields are
// found by name without regard to case (the client writes "f_IP"). The
// archive (F_FILE) goes to disk as it arrives, never into memory.
struct ReceivedUpload
{
    QString userName;
    QString clientPath;
    // F_FILESIZE as a Currency: megabytes scaled by 10 000.
    std::int64_t fileSize = 0;
    // F_FILE's bytes; none when the field was null.
    std::optional<IncomingArchive> file;
    QString fileName;
    QString type;
    QString ip;
    QString remark;
    // Counts the upload as running until it is stored or given up.
    std::shared_ptr<UploadAdmissions::Ticket> admission;

    std::int64_t fileBytes() const { return file ? file->size() : 0; }

    // Reads the Delta as it arrives; openArchive gives the file F_FILE's
    // bytes go to. Throws Exception with a Chinese text when the packet is
    // not such a Delta.
    static ReceivedUpload read(DataPacketInput &packet, const std::function<IncomingArchive()> &openArchive);

private:
    static ReceivedUpload fromDelta(const DataPacket &delta, std::optional<IncomingArchive> file);
};
