#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// One connection to the service's SQLite database, for the thread that
// opens it: Qt's connections must stay in their thread, and SQLite
// serialises the writers of all connections (they wait up to the busy
// time-out). Opening creates the tables when they are missing.
class ServiceDatabase
{
public:
    explicit ServiceDatabase(const QString &path);
    ~ServiceDatabase();
    ServiceDatabase(const ServiceDatabase &) = delete;
    ServiceDatabase &operator=(const ServiceDatabase &) = delete;

    // A prepared statement; throws Exception when it does not prepare.
    QSqlQuery prepare(const QString &sql);
    // Runs a prepared statement; throws Exception with the driver's text.
    static void run(QSqlQuery &query);
    // Qt binds a null QString as SQL NULL; the text columns hold '' instead.
    static QVariant text(const QString &value);

    // Times are local wall-clock time as text of fixed width, so that text
    // order is date order.
    static const QString TimeFormat;

private:
    void createTables();
    void release();

    QString m_connectionName;
    QSqlDatabase m_database;
};
