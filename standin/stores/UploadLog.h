#pragma once

#include "stores/UploadLogEntry.h"

#include <QDate>

#include <vector>

class ServiceDatabase;

// The log of stored uploads, the source of the daily quota and of the
// history the client shows.
class UploadLog
{
public:
    struct DayCounts
    {
        int automatic = 0;
        int manual = 0;
        // Every upload of the day, whatever its type.
        int total = 0;
    };

    explicit UploadLog(ServiceDatabase &database);

    // The new row's F_AUTOID.
    std::int64_t insert(const UploadLogEntry &entry);
    DayCounts countOn(const QString &userName, const QDate &day);
    // Newest first, as the client takes the first row for the last upload.
    std::vector<UploadLogEntry> entriesOf(const QString &userName);

    static const QString AutomaticType;
    static const QString ManualType;

private:
    ServiceDatabase &m_database;
};
