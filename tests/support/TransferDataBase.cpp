/*
 * Keeps the client table in an SQLite file and builds the settings text that leads to it. The
 * constructor, insert() and rows() all reach the file through withConnection(), which opens a
 * connection for that one call and hands it to their work. A failed open or statement is thrown as
 * std::runtime_error with the driver's text.
 */
#include "support/TransferDataBase.h"

#include "common/TQivSystem.h"

#include "support/HostDirectory.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

void run(QSqlQuery &query)
{
    if (!query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
}

} // namespace

TransferDataBase::TransferDataBase(const HostDirectory &dir, const QString &fileName, bool withTable)
    : m_filePath(dir.filePath(fileName))
{
    // The connection is opened even without the table, so a file that cannot be opened throws here
    // in both cases.
    withConnection([withTable](QSqlDatabase &database) {
        if (!withTable)
            return;
        QSqlQuery query(database);
        query.prepare(u"create table T_CLIENT (F_ClientID varchar(50), F_Password varchar(50), F_IP varchar(50), "
                      "F_LastDateTime datetime)"_s);
        run(query);
    });
}

void TransferDataBase::insert(const Row &row) const
{
    withConnection([&row](QSqlDatabase &database) {
        QSqlQuery query(database);
        // The values bind by position, so their order must stay that of the columns in the create
        // statement.
        query.prepare(u"insert into T_CLIENT values (?, ?, ?, ?)"_s);
        query.addBindValue(row.clientId);
        query.addBindValue(row.password);
        query.addBindValue(row.ip);
        query.addBindValue(row.lastDateTime);
        run(query);
    });
}

std::vector<TransferDataBase::Row> TransferDataBase::rows() const
{
    std::vector<Row> result;
    withConnection([&result](QSqlDatabase &database) {
        QSqlQuery query(database);
        // SQLite numbers the rows as they are inserted, so this order gives them back in insertion
        // order.
        query.prepare(u"select F_ClientID, F_Password, F_IP, F_LastDateTime from T_CLIENT order by rowid"_s);
        run(query);
        while (query.next())
            result.push_back({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                              query.value(3).toString()});
    });
    return result;
}

QString TransferDataBase::transferSection() const
{
    return u"[Transfer]\nDBS="_s + enciphered(m_filePath) + u"\nUser="_s + enciphered(u"sa"_s) + u"\nPWD="_s
        + enciphered(u"转接密码"_s) + u"\nSERVER="_s + enciphered(u"10.0.0.5"_s) + u"\n"_s;
}

QString TransferDataBase::clientSettings()
{
    return u"[Transfer]\nDriver=QSQLITE\n"_s;
}

QString TransferDataBase::enciphered(const QString &plain)
{
    return TQivSystem().PowerEncry(plain, u"quilt"_s);
}

template<typename Work>
void TransferDataBase::withConnection(Work work) const
{
    // The name is fixed, so work must not call withConnection() again: adding a connection under a
    // name in use replaces the first.
    const QString name = u"test-transfer"_s;
    {
        // The inner scope destroys this handle before removeDatabase(), which Qt requires to find
        // no handle or query still using the connection.
        QSqlDatabase database = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        database.setDatabaseName(m_filePath);
        if (!database.open())
            throw std::runtime_error(database.lastError().text().toStdString());
        work(database);
    }
    QSqlDatabase::removeDatabase(name);
}
