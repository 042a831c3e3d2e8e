/*
 * Checks the rules behind the status display and the automatic upload, which take times, counts
 * and texts as arguments and need no window, clock or service. The upload texts are composed from
 * the last upload, the service time and the local date; the upload rule answers separately whether
 * an upload is still pending, whether its time has come and whether a new day has begun. Splitting
 * a database path into name parts is tested alongside.
 */
#include "backup/AutoUploadRule.h"
#include "backup/SplitFileName.h"

#include "app/UploadStatusText.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QDateTime ServiceTime(QDate(2026, 12, 11), QTime(21, 6, 16));

// compose takes the last upload as text, so the helper formats it. By default the local date
// equals the service date, which rules out a clock warning.
UploadStatusText status(const QDateTime &last, const QDate &today = ServiceTime.date())
{
    return UploadStatusText::compose(last.toString(u"yyyy-MM-dd HH:mm:ss"_s), ServiceTime, today, u"21:00:00"_s, true);
}

TEST(UploadStatusText, CountsWholeDaysHoursOrMinutesSinceTheLastUpload)
{
    struct Case
    {
        qint64 secondsBefore;
        QString title;
    };
    // The largest whole unit counts, rounded down: 25 hours give 1 day, 5 seconds give 0 minutes.
    // An upload 3 hours ahead of the service time reads like one 3 hours ago, as the sign is
    // dropped.
    for (const Case &c : {Case{25 * 3600, u"您有1天未上传数据了"_s}, Case{23 * 3600, u"23小时前刚备份过"_s},
                          Case{59 * 60, u"59分钟前刚备份过"_s}, Case{5, u"0分钟前刚备份过"_s},
                          Case{-3 * 3600, u"3小时前刚备份过"_s}, Case{3 * 86400 + 60, u"您有3天未上传数据了"_s}}) {
        EXPECT_EQ(status(ServiceTime.addSecs(-c.secondsBefore)).title, c.title) << c.secondsBefore;
    }
    // From the 9th 21:00:00 to the 11th 21:06:16 is over a day, so the message starts with a space
    // and ends with the reminder. Below a day it is the bare time.
    const UploadStatusText days = status(QDateTime(QDate(2026, 12, 9), QTime(21, 0)));
    EXPECT_EQ(days.message, u" 最近上传时间:2026-12-09 21:00:00 请每天及时备份数据防止数据丢失！"_s);
    EXPECT_EQ(status(ServiceTime.addSecs(-600)).message, u"最近上传时间:2026-12-11 20:56:16"_s);
}

TEST(UploadStatusText, WarnsOnlyWhenTheLocalDateIsBeforeTheLastUpload)
{
    EXPECT_FALSE(status(ServiceTime.addSecs(-600)).clockWarning);
    const UploadStatusText behind = status(ServiceTime.addSecs(-600), QDate(2026, 12, 10));
    ASSERT_TRUE(behind.clockWarning);
    EXPECT_EQ(*behind.clockWarning,
              u"系统日期:2026-12-10 小于您上次的上传日期:2026-12-11 20:56:16\r"
              u"如果无其他原因建议将系统时间改为正常时间！"_s);
}

TEST(UploadStatusText, AnnouncesTheAutomaticUploadWhenTheLogIsEmpty)
{
    // An empty log has no time to report; with automatic upload on, its time becomes the title.
    EXPECT_EQ(UploadStatusText::compose({}, ServiceTime, ServiceTime.date(), u"21:00:00"_s, true).title,
              u"21:00:00定时上传数据已开启！"_s);
    const UploadStatusText idle = UploadStatusText::compose({}, ServiceTime, ServiceTime.date(), {}, false);
    EXPECT_EQ(idle.title, u"定时备份数据防止数据的丢失"_s);
    EXPECT_EQ(idle.message, QString());
}

TEST(AutoUploadRule, IsPendingOnlyAfterASignInWithTodaysAutomaticUploadToCome)
{
    struct Case
    {
        int status, autoCount, handCount;
        QString time;
        bool pending;
    };
    // Pending needs a status other than -1, no automatic upload yet, fewer than 3 by hand and a
    // set time. Even -2 passes, so the test is for -1 and not for negative values.
    for (const Case &c :
         {Case{0, 0, 0, u"21:00:00"_s, true}, Case{-1, 0, 0, u"21:00:00"_s, false}, Case{30, 0, 2, u"21:00:00"_s, true},
          Case{30, 0, 3, u"21:00:00"_s, false}, Case{30, 1, 0, u"21:00:00"_s, false}, Case{30, 0, 0, QString(), false},
          Case{-2, 0, 0, u"21:00:00"_s, true}}) {
        EXPECT_EQ(AutoUploadRule::isPending(c.status, c.autoCount, c.handCount, c.time), c.pending)
            << c.status << ' ' << c.autoCount << ' ' << c.handCount;
    }
}

// The stored time and the clock are both written HH:mm:ss, so the text
// order is the order of the day; 9:05 is not later than 12:00.
TEST(AutoUploadRule, IsDueFromTheStoredTimeOn)
{
    const QDate day(2026, 12, 11);
    EXPECT_FALSE(AutoUploadRule::isDue(QDateTime(day, QTime(9, 5)), u"12:00:00"_s));
    EXPECT_FALSE(AutoUploadRule::isDue(QDateTime(day, QTime(11, 59, 59)), u"12:00:00"_s));
    EXPECT_TRUE(AutoUploadRule::isDue(QDateTime(day, QTime(12, 0)), u"12:00:00"_s));
    EXPECT_TRUE(AutoUploadRule::isDue(QDateTime(day, QTime(23, 59)), u"12:00:00"_s));
    // The date decides, not the time passed: 00:04 is already a new day, 23:59 is not.
    EXPECT_TRUE(AutoUploadRule::isNewDay(QDateTime(day.addDays(1), QTime(0, 4)), day));
    EXPECT_FALSE(AutoUploadRule::isNewDay(QDateTime(day, QTime(23, 59)), day));
}

TEST(SplitFileName, SplitsAtDotsLastPartFirst)
{
    struct Case
    {
        QString path;
        QStringList parts;
    };
    // The directory goes first, so the dot in a.b does not split. Empty parts are left out: .FDB
    // gives one part. The first part is an extension only if the name has a dot.
    for (const Case &c :
         {Case{u"D:\\Data\\DATA.FDB"_s, {u"FDB"_s, u"DATA"_s}}, Case{u"/srv/shop/店铺.fdb"_s, {u"fdb"_s, u"店铺"_s}},
          Case{u"D:\\a.b\\NAME"_s, {u"NAME"_s}}, Case{u"x.backup.FDB"_s, {u"FDB"_s, u"backup"_s, u"x"_s}},
          Case{u"D:\\Data\\.FDB"_s, {u"FDB"_s}}}) {
        EXPECT_EQ(SplitFileName(c.path), c.parts) << c.path.toStdString();
    }
}

} // namespace
