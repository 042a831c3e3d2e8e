#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

struct DataPacket;

// The upload record as UpdateFile receives it: the change log (Delta) of
// the client's upload table, holding exactly one inserted row. Fields are
// found by name without regard to case (the client writes "f_IP").
struct ReceivedUpload
{
    QString userName;
    QString clientPath;
    // F_FILESIZE as a Currency: megabytes scaled by 10 000.
    std::int64_t fileSize = 0;
    QByteArray file;
    QString fileName;
    QString type;
    QString ip;
    QString remark;

    // Throws Exception with a Chinese text when the packet is not such a Delta.
    static ReceivedUpload fromPacket(const QByteArray &packet);
    static ReceivedUpload fromDelta(const DataPacket &delta);
};
