/*
 * Maps Account values to rows of the accounts table and back. Each method prepares a statement on
 * the borrowed ServiceDatabase, binds its values by position and runs it; a database failure
 * leaves as an exception. Reads and writes share one column list, which ties save() and
 * accountAt() to the same order.
 */
#include "stores/AccountStore.h"

#include "stores/ServiceDatabase.h"

#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

// accountAt() reads by index and save() binds by position, so a change of order here must be made
// in both.
const QString Columns
    = u"name, client_name, limit_size, expires, password_salt, password_iterations, password_digest"_s;

Account accountAt(const QSqlQuery &query)
{
    const QVariant expires = query.value(3);
    return {query.value(0).toString(), query.value(1).toString(), query.value(2).toLongLong(),
            expires.isNull() ? QDate() : QDate::fromString(expires.toString(), Qt::ISODate),
            PasswordHash(query.value(4).toByteArray(), query.value(5).toInt(), query.value(6).toByteArray())};
}

} // namespace

AccountStore::AccountStore(ServiceDatabase &database)
    : m_database(database)
{
}

void AccountStore::save(const Account &account)
{
    // The key column ignores ASCII case, so saving "Bob" over "bob" leaves one row, now spelled
    // "Bob".
    QSqlQuery query
        = m_database.prepare(u"INSERT OR REPLACE INTO accounts ("_s + Columns + u") VALUES (?, ?, ?, ?, ?, ?, ?)"_s);
    query.addBindValue(account.name);
    query.addBindValue(ServiceDatabase::text(account.clientName));
    query.addBindValue(static_cast<qlonglong>(account.limitSize));
    // An account without an expiry date is stored as SQL NULL, which accountAt() turns back into a
    // null QDate.
    query.addBindValue(account.expires.isValid() ? QVariant(account.expires.toString(Qt::ISODate))
                                                 : QVariant(QMetaType::fromType<QString>()));
    query.addBindValue(account.password.salt());
    query.addBindValue(account.password.iterations());
    query.addBindValue(account.password.digest());
    ServiceDatabase::run(query);
}

std::optional<Account> AccountStore::find(const QString &name)
{
    QSqlQuery query = m_database.prepare(u"SELECT "_s + Columns + u" FROM accounts WHERE name = ?"_s);
    query.addBindValue(name);
    ServiceDatabase::run(query);
    if (!query.next())
        return std::nullopt;
    return accountAt(query);
}

std::vector<Account> AccountStore::all()
{
    QSqlQuery query = m_database.prepare(u"SELECT "_s + Columns + u" FROM accounts ORDER BY name"_s);
    ServiceDatabase::run(query);
    std::vector<Account> accounts;
    while (query.next())
        accounts.push_back(accountAt(query));
    return accounts;
}

bool AccountStore::remove(const QString &name)
{
    QSqlQuery query = m_database.prepare(u"DELETE FROM accounts WHERE name = ?"_s);
    query.addBindValue(name);
    ServiceDatabase::run(query);
    // The name is the primary key, so the count is 1 or 0.
    return query.numRowsAffected() > 0;
}
