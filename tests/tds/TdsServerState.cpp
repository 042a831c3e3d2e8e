/*
 * Checks logins against fixed credentials and hands a failure set by the test to whichever
 * connection takes it next.
 */
#include "tds/TdsServerState.h"

#include <utility>

TdsServerState::TdsServerState(QString user, QString password, QString database)
    : m_user(std::move(user))
    , m_password(std::move(password))
    , m_database(std::move(database))
{
}

TdsServerState::LoginVerdict TdsServerState::judge(const TdsLogin &login) const
{
    // Credentials come first, so a wrong password is reported as such even when the database is
    // unknown too.
    if (login.user != m_user || login.password != m_password)
        return LoginVerdict::BadCredentials;
    if (!login.database.isEmpty() && login.database != m_database)
        return LoginVerdict::UnknownDatabase;
    return LoginVerdict::Accepted;
}

void TdsServerState::failNextStatement(const QString &message)
{
    const QMutexLocker lock(&m_mutex);
    m_failure = message;
}

std::optional<QString> TdsServerState::takeFailure()
{
    const QMutexLocker lock(&m_mutex);
    // Taking and clearing under one lock makes each failure strike once.
    return std::exchange(m_failure, std::nullopt);
}
