#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>

#include <atomic>

// What a connection's thread tells the accepting thread about its peer:
// whether it has shown who it is (a shop signed in), as which account,
// how far it has come towards that, and whether it waits for its peer's
// next request. A peer that has not signed in may be put out to make room
// for a new one, the one furthest from signing in first; one that has,
// only once its account or address holds more than its share.
class ConnectionStanding
{
public:
    // How far a connection not yet established has come, in the order in
    // which they are kept when room is made: a peer that has said nothing,
    // or whose sign-in was refused, goes before one that has spoken, before
    // one that passed connect, before one whose sign-in is being checked.
    // A flood that never signs in thus puts out its own, not a shop on its
    // way in.
    enum class Progress {
        Nothing,
        Spoken,
        Connected,
        SigningIn,
    };

    std::atomic<bool> established{false};
    std::atomic<Progress> progress{Progress::Nothing};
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
