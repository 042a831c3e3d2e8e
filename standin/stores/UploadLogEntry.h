#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

// One row of the upload log, the columns the log packet delivers.
struct UploadLogEntry
{
    std::int64_t autoId = 0;
    QDateTime date;
    QString userName;
    QString moveTel;
    QString clientName;
    QString clientPath;
    QString serverPath;
    QString type;
    // Megabytes, as the client reported them.
    double fileSize = 0;
    QString remark;
    QString ip;
};
