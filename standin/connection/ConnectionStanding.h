#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>

#include <atomic>

// What a connection's thread tells the accepting thread about its peer:
// whether it has shown who it is (a shop signed in), as which account,
// and whether it waits for its peer's next request. A peer that has not
// signed in may be put out to make room for a new one; one that has,
// once its account or address holds more than its share.
class ConnectionStanding
{
public:
    std::atomic<bool> established{false};
    // Between requests: closing the connection now cuts nothing short.
    std::atomic<bool> idle{true};

    void setAccount(const QString &account)
    {
        const QMutexLocker lock(&m_mutex);
        m_account = account;
    }
    // Empty while the connection has not signed in or its last attempt failed.
    QString account() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_account;
    }

private:
    mutable QMutex m_mutex;
    QString m_account;
};
