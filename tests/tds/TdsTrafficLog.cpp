/*
 * Keeps what clients sent behind one mutex and returns copies, so a caller can go through its
 * result while another thread adds entries.
 */
#include "tds/TdsTrafficLog.h"

void TdsTrafficLog::addLogin(const TdsLogin &login)
{
    const QMutexLocker lock(&m_mutex);
    m_logins.push_back(login);
}

void TdsTrafficLog::addRequest(const QString &procedure, const QString &statement, const QStringList &parameters)
{
    // One lock spans the three appends; otherwise two requests at once could mix their entries and
    // break the shared index.
    const QMutexLocker lock(&m_mutex);
    m_procedures.append(procedure);
    m_statements.append(statement);
    m_parameters.push_back(parameters);
}

std::vector<TdsLogin> TdsTrafficLog::logins() const
{
    const QMutexLocker lock(&m_mutex);
    return m_logins;
}

QStringList TdsTrafficLog::procedures() const
{
    const QMutexLocker lock(&m_mutex);
    return m_procedures;
}

QStringList TdsTrafficLog::statements() const
{
    const QMutexLocker lock(&m_mutex);
    return m_statements;
}

std::vector<QStringList> TdsTrafficLog::parameters() const
{
    const QMutexLocker lock(&m_mutex);
    return m_parameters;
}
