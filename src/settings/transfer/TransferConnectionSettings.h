#pragma once

#include <QString>

#include <chrono>

// How to reach the vendor's transfer database: the [Transfer] values of the
// host file and the client's own choice of driver.
struct TransferConnectionSettings
{
    // The Qt SQL driver: QODBC in the field, QSQLITE where the database
    // name is an SQLite file.
    QString qtDriver;
    // The ODBC driver's registered name, or the path of its library.
    QString odbcDriver;
    QString tdsVersion;
    std::chrono::milliseconds loginTimeout{};
    // How long the server may take over one statement.
    std::chrono::milliseconds statementTimeout{};
    QString server;
    QString database;
    QString user;
    QString password;

    // The client's driver settings and the [Transfer] values of the host
    // file beside programFile.
    static TransferConnectionSettings of(const QString &programFile);
    // The host file's [Transfer] values (server, database, user, password),
    // deciphered with aCipherKey; a value the file lacks is empty.
    void readHostFile(const QString &aHostFile, const QString &aCipherKey);
};
