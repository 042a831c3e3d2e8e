#pragma once

#include <QDateTime>
#include <QString>

// When today's automatic upload is still to come, and when it is due.
struct AutoUploadRule
{
    // A sign-in has succeeded since start, no automatic upload today,
    // fewer than three uploads today, and an upload time is set.
    static bool isPending(int signInStatus, int autoCount, int handCount, const QString &gbakTime);
    // The time of day as text against the stored time (both HH:mm:ss, so
    // that the text order is the order of the day).
    static bool isDue(const QDateTime &now, const QString &gbakTime);
    // A new local day began after the service's date of the last refresh.
    static bool isNewDay(const QDateTime &now, const QDate &curService);

    static constexpr int DailyLimit = 3;
};
