/*
 * Composes the status texts from values alone, without touching a control; ShowUploadStatus puts
 * them on screen. The age of the last upload picks a headline in days, hours or minutes, and the
 * local date decides separately about the clock warning.
 */
#include "app/UploadStatusText.h"

#include "backup/DateTimeText.h"

#include <cstdlib>

using namespace Qt::StringLiterals;

UploadStatusText UploadStatusText::compose(const QString &lastSendDate, const QDateTime &serviceTime,
                                           const QDate &today, const QString &gbakTime, bool autoUploadPending)
{
    UploadStatusText text;
    // With no upload on record there is no age to state and no date to compare, so message and
    // clockWarning stay empty.
    if (lastSendDate.isEmpty()) {
        text.title = autoUploadPending ? gbakTime + u"定时上传数据已开启！"_s : u"定时备份数据防止数据的丢失"_s;
        return text;
    }
    const QDateTime last = DateTimeText::parseDateTime(lastSendDate);
    // Whole units of the distance, whichever clock is ahead.
    const qint64 seconds = std::llabs(last.secsTo(serviceTime));
    // Divisions round down: 90,000 seconds give 1 day, 86,399 give 23 hours and 59 give 0 minutes.
    if (seconds >= 86'400) {
        text.title = u"您有"_s + QString::number(seconds / 86'400) + u"天未上传数据了"_s;
        text.message = u" 最近上传时间:"_s + lastSendDate + u" 请每天及时备份数据防止数据丢失！"_s;
    } else if (seconds >= 3'600) {
        text.title = QString::number(seconds / 3'600) + u"小时前刚备份过"_s;
        text.message = u"最近上传时间:"_s + lastSendDate;
    } else {
        text.title = QString::number(seconds / 60) + u"分钟前刚备份过"_s;
        text.message = u"最近上传时间:"_s + lastSendDate;
    }
    // Compares dates only, so a clock that is hours behind on the same day gives no warning.
    if (today < last.date()) {
        text.clockWarning = u"系统日期:"_s + today.toString(DateTimeText::DateFormat) + u" 小于您上次的上传日期:"_s
            + lastSendDate + u"\r如果无其他原因建议将系统时间改为正常时间！"_s;
    }
    return text;
}
