#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The texts of the status display: the headline over the log, the line
// under it, and the warning when the local clock is behind the last upload.
struct UploadStatusText
{
    QString title;
    QString message;
    // Set when today's local date is before the last upload's date.
    std::optional<QString> clockWarning;

    // lastSendDate: the newest upload as the log shows it, or empty.
    // serviceTime: the service's clock; today: the local date.
    static UploadStatusText compose(const QString &lastSendDate, const QDateTime &serviceTime, const QDate &today,
                                    const QString &gbakTime, bool autoUploadPending);
};
