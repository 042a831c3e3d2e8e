#pragma once

#include "tds/TdsLogin.h"

#include <QMutex>
#include <QStringList>

#include <vector>

// What clients sent, for tests to inspect. Every SQL batch and RPC adds one
// entry to each of procedures, statements and parameters, so equal indexes
// belong to the same request.
class TdsTrafficLog
{
public:
    void addLogin(const TdsLogin &login);
    void addRequest(const QString &procedure, const QString &statement, const QStringList &parameters);

    std::vector<TdsLogin> logins() const;
    QStringList procedures() const;
    QStringList statements() const;
    std::vector<QStringList> parameters() const;

private:
    mutable QMutex m_mutex;
    std::vector<TdsLogin> m_logins;
    QStringList m_procedures;
    QStringList m_statements;
    std::vector<QStringList> m_parameters;
};
