#pragma once

#include "settings/transfer/TransferConnectionSettings.h"

#include <QSqlRecord>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QSqlDatabase;

// The connection to the vendor's transfer database, where the machine
// that holds a host database publishes its public address. Each statement
// opens the connection, runs and closes it again, so an execution error
// never leaves a broken connection for the next one. The work runs on a
// thread of its own (OffThreadCall), since a login may take its whole
// time-out.
class TTransferDM
{
public:
    // Parameter names as written in the statement, with their text values.
    using Parameters = std::vector<std::pair<QString, QString>>;

    // The [Transfer] values of the program's host file, and the client's
    // driver settings.
    explicit TTransferDM(const QString &programFile);

    // Runs a statement that changes rows; how many it changed. Throws
    // Exception with the database layer's text.
    int ExecSQL(const QString &aSql, const Parameters &aParameters) const;
    // Runs a query; its rows in the order the server delivered them.
    std::vector<QSqlRecord> OpenSQL(const QString &aSql, const Parameters &aParameters) const;

    const TransferConnectionSettings &settings() const { return FSettings; }

private:
    void withConnection(const std::function<void(QSqlDatabase &)> &aWork) const;
    void open(QSqlDatabase &aDatabase) const;

    TransferConnectionSettings FSettings;
};
