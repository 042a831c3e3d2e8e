#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QString>

#include <chrono>
#include <cstdint>

// Slows down guessing at passwords. Past a few failed or unfinished
// attempts from one host, that host's attempts take turns at growing
// intervals, so that many connections from one place cannot keep the
// service busy deriving keys; past ten failures on one account, its
// attempts wait a little longer each, wherever they come from (a shop
// whose own account is under attack waits at most LongestAccountDelay).
// What is not repeated for a quarter of an hour is forgotten. Only
// existing accounts are named here, so their records stay as few as the
// accounts. Shared by all connections.
class SignInThrottle
{
public:
    SignInThrottle();

    // Waits for this attempt's turn. Throws ConnectionClosed when the
    // service stops meanwhile.
    void admit(const QString &account, const QHostAddress &host);
    // After the password was checked.
    void settle(const QString &account, const QHostAddress &host, bool succeeded);

    static constexpr int FreeHostAttempts = 3;
    static constexpr int FreeAccountAttempts = 10;
    static constexpr std::chrono::milliseconds FirstInterval{250};
    static constexpr std::chrono::milliseconds LongestHostInterval{30'000};
    static constexpr std::chrono::milliseconds LongestAccountDelay{5'000};
    static constexpr std::chrono::minutes Memory{15};

private:
    struct Record
    {
        int failures = 0;
        // Admitted and not yet settled.
        int pending = 0;
        std::int64_t lastMs = 0;
        // When the host's next attempt may run.
        std::int64_t nextTurnMs = 0;
    };

    // The start of this attempt's turn, in ms of m_clock.
    std::int64_t reserveTurn(const QString &account, const QHostAddress &host);
    void forgetOld(std::int64_t nowMs);
    static std::int64_t interval(int attempts, int free, std::chrono::milliseconds longest);

    QMutex m_mutex;
    QElapsedTimer m_clock;
    QHash<QString, Record> m_accounts;
    QHash<QHostAddress, Record> m_hosts;
};
