#pragma once

#include "tds/TdsClientTable.h"
#include "tds/TdsLogin.h"
#include "tds/TdsStall.h"
#include "tds/TdsTrafficLog.h"

#include <QMutex>

#include <atomic>
#include <optional>

// Everything the responder's connections share with the test that owns it.
// Each part guards itself, since the connections run on the responder's
// thread while the test reads and configures from its own.
class TdsServerState
{
public:
    enum class LoginVerdict { Accepted, UnknownDatabase, BadCredentials };

    TdsServerState(QString user, QString password, QString database);

    // An empty database in the login means the login's default one.
    LoginVerdict judge(const TdsLogin &login) const;
    const QString &database() const { return m_database; }

    TdsClientTable &table() { return m_table; }
    TdsTrafficLog &log() { return m_log; }

    void failNextStatement(const QString &message);
    std::optional<QString> takeFailure();

    void setStall(TdsStall stall) { m_stall = stall; }
    TdsStall stall() const { return m_stall; }

private:
    const QString m_user;
    const QString m_password;
    const QString m_database;
    TdsClientTable m_table;
    TdsTrafficLog m_log;
    QMutex m_mutex;
    std::optional<QString> m_failure;
    std::atomic<TdsStall> m_stall = TdsStall::Never;
};
