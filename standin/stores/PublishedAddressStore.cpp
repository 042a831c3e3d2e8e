/*
 * Keeps one row per account in published_addresses: publish() overwrites it and find() reads it
 * back, both throwing on a database error. The time is written and parsed with the same
 * TimeFormat, so its milliseconds survive.
 */
#include "stores/PublishedAddressStore.h"

#include "stores/ServiceDatabase.h"

using namespace Qt::StringLiterals;

PublishedAddressStore::PublishedAddressStore(ServiceDatabase &database)
    : m_database(database)
{
}

void PublishedAddressStore::publish(const QString &account, const PublishedAddress &entry)
{
    // The account key ignores ASCII case, so publishing as "SHOP" replaces the row of "shop"
    // instead of adding a second.
    QSqlQuery query = m_database.prepare(
        u"INSERT OR REPLACE INTO published_addresses (account, address, file, published_at) VALUES (?, ?, ?, ?)"_s);
    query.addBindValue(account);
    query.addBindValue(ServiceDatabase::text(entry.address));
    query.addBindValue(ServiceDatabase::text(entry.file));
    query.addBindValue(entry.publishedAt.toString(ServiceDatabase::TimeFormat));
    ServiceDatabase::run(query);
}

std::optional<PublishedAddress> PublishedAddressStore::find(const QString &account)
{
    QSqlQuery query
        = m_database.prepare(u"SELECT address, file, published_at FROM published_addresses WHERE account = ?"_s);
    query.addBindValue(account);
    ServiceDatabase::run(query);
    // The key is unique, so there is one row or none.
    if (!query.next())
        return std::nullopt;
    return PublishedAddress{query.value(0).toString(), query.value(1).toString(),
                            QDateTime::fromString(query.value(2).toString(), ServiceDatabase::TimeFormat)};
}
