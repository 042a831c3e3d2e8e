#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QString>

#include <chrono>
#include <cstdint>

// Slows down guessing at passwords. One host's attempts run a few at a
// time, so that many connections from one place cannot keep the service
// busy deriving keys, while shops signing in together behind one address
// still pass at once; past a few failures from one host, its attempts
// take turns at growing intervals; past ten failures on one account, its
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

    static constexpr int RunningPerHost = 4;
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
        int running = 0;
        std::int64_t lastMs = 0;
        // When the host's next attempt may run.
        std::int64_t nextTurnMs = 0;
    };

    // In ms of m_clock: not before then may an attempt on account run.
    std::int64_t accountTurn(const QString &account);
    bool tryTakeTurn(const QString &account, const QHostAddress &host, std::int64_t notBeforeMs);
    template<typename Key>
    static Record &record(QHash<Key, Record> &records, const Key &key, std::int64_t nowMs);
    void forgetOld(std::int64_t nowMs);
    static std::int64_t interval(int attempts, int free, std::chrono::milliseconds longest);

    QMutex m_mutex;
    QElapsedTimer m_clock;
    QHash<QString, Record> m_accounts;
    QHash<QHostAddress, Record> m_hosts;
};
