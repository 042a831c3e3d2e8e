/*
 * Stateless tests on the caller's values; isPending rules out an empty gbakTime, which isDue would
 * count as already due.
 */
#include "backup/AutoUploadRule.h"

bool AutoUploadRule::isPending(int signInStatus, int autoCount, int handCount, const QString &gbakTime)
{
    // autoCount is 0 here, so three hand uploads alone reach DailyLimit.
    return signInStatus != -1 && autoCount == 0 && autoCount + handCount < DailyLimit && !gbakTime.isEmpty();
}

bool AutoUploadRule::isDue(const QDateTime &now, const QString &gbakTime)
{
    return now.toString(QStringLiteral("HH:mm:ss")) >= gbakTime;
}

bool AutoUploadRule::isNewDay(const QDateTime &now, const QDate &curService)
{
    return now.date() > curService;
}
