#pragma once

#include <QString>
#include <QStringList>

// Which ODBC driver carries the connection to the transfer database. A
// setting may name one; without it the program takes the best SQL Server
// driver the machine has registered: the newest of Microsoft's "ODBC Driver
// NN for SQL Server", else the "SQL Server" driver every Windows ships,
// else FreeTDS.
namespace OdbcDriverChoice {

// The drivers the ODBC driver manager lists, in its order.
QStringList installed();

// The best of these for SQL Server; throws Exception when none fits.
QString preferred(const QStringList &installedDrivers);

// The configured driver, or the preferred one of this machine when none is.
QString resolve(const QString &configured);

// FreeTDS reads other keywords and quotes values its own way; a driver
// named by its library's path counts by that file's name.
bool isFreeTds(const QString &driver);

} // namespace OdbcDriverChoice
