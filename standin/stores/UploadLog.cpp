/*
 * Appends upload records to upload_log and reads them back for one user, as a day's counts or as a
 * full list. Times are stored as fixed-width text, so the day range and the sorting work by plain
 * string comparison. User names match without regard to ASCII case, through the column's
 * collation.
 */
#include "stores/UploadLog.h"

#include "stores/ServiceDatabase.h"

#include <QVariant>

using namespace Qt::StringLiterals;

// These texts are matched against F_TYPE in stored rows, so changing one would make countOn() miss
// the earlier uploads of that type.
const QString UploadLog::AutomaticType = u"自动上传"_s;
const QString UploadLog::ManualType = u"手动上传"_s;

namespace {

// entryAt() reads these columns by index, so both must keep the same order.
const QString Columns = u"F_AUTOID, F_DATE, F_USERNAME, F_MOVETEL, F_CLIENTNAME, F_CLIENTPATH, F_SERVERPATH, "
                        u"F_TYPE, F_FILESIZE, F_REMARK, F_IP"_s;

UploadLogEntry entryAt(const QSqlQuery &query)
{
    return {query.value(0).toLongLong(), QDateTime::fromString(query.value(1).toString(), ServiceDatabase::TimeFormat),
            query.value(2).toString(),   query.value(3).toString(),
            query.value(4).toString(),   query.value(5).toString(),
            query.value(6).toString(),   query.value(7).toString(),
            query.value(8).toDouble(),   query.value(9).toString(),
            query.value(10).toString()};
}

} // namespace

UploadLog::UploadLog(ServiceDatabase &database)
    : m_database(database)
{
}

std::int64_t UploadLog::insert(const UploadLogEntry &entry)
{
    // F_AUTOID is left out: SQLite assigns it, and lastInsertId() returns it below. The values
    // must follow this column order.
    QSqlQuery query = m_database.prepare(u"INSERT INTO upload_log (F_DATE, F_USERNAME, F_MOVETEL, F_CLIENTNAME, "
                                         u"F_CLIENTPATH, F_SERVERPATH, F_TYPE, F_FILESIZE, F_REMARK, F_IP) "
                                         u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    for (const QVariant &value :
         {QVariant(entry.date.toString(ServiceDatabase::TimeFormat)), ServiceDatabase::text(entry.userName),
          ServiceDatabase::text(entry.moveTel), ServiceDatabase::text(entry.clientName),
          ServiceDatabase::text(entry.clientPath), ServiceDatabase::text(entry.serverPath),
          ServiceDatabase::text(entry.type), QVariant(entry.fileSize), ServiceDatabase::text(entry.remark),
          ServiceDatabase::text(entry.ip)})
        query.addBindValue(value);
    ServiceDatabase::run(query);
    return query.lastInsertId().toLongLong();
}

UploadLog::DayCounts UploadLog::countOn(const QString &userName, const QDate &day)
{
    // A comparison yields 1 or 0 in SQLite, so SUM counts the matches. Over no rows SUM is NULL,
    // which COALESCE turns into 0.
    QSqlQuery query = m_database.prepare(u"SELECT COUNT(*), COALESCE(SUM(F_TYPE = ?), 0), COALESCE(SUM(F_TYPE = ?), 0) "
                                         u"FROM upload_log WHERE F_USERNAME = ? AND F_DATE >= ? AND F_DATE < ?"_s);
    query.addBindValue(AutomaticType);
    query.addBindValue(ManualType);
    query.addBindValue(userName);
    // A bare date sorts before every time of its day.
    query.addBindValue(day.toString(Qt::ISODate));
    // The upper bound is exclusive: a time of 23:59:59.999 still sorts below the next day's bare
    // date, while that day's midnight does not.
    query.addBindValue(day.addDays(1).toString(Qt::ISODate));
    ServiceDatabase::run(query);
    // An aggregate without GROUP BY yields exactly one row, even when nothing matches.
    query.next();
    // The total is column 0 but goes last: two automatic uploads, one manual and one of another
    // type give {2, 1, 4}.
    return {query.value(1).toInt(), query.value(2).toInt(), query.value(0).toInt()};
}

std::vector<UploadLogEntry> UploadLog::entriesOf(const QString &userName)
{
    // F_AUTOID puts the later insert first when two rows share a millisecond.
    QSqlQuery query = m_database.prepare(
        u"SELECT "_s + Columns + u" FROM upload_log WHERE F_USERNAME = ? ORDER BY F_DATE DESC, F_AUTOID DESC"_s);
    query.addBindValue(userName);
    ServiceDatabase::run(query);
    std::vector<UploadLogEntry> entries;
    while (query.next())
        entries.push_back(entryAt(query));
    return entries;
}
