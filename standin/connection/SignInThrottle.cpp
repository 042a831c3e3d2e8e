/*
 * Holds password checks back until both the account and the host may go ahead. admit() fixes the
 * account's earliest time once, then polls tryTakeTurn(), which counts the attempt as running on
 * both records. A settle() has to follow each admit(), or the host's slot stays taken. One mutex
 * guards both tables and is released while admit() sleeps.
 */
#include "connection/SignInThrottle.h"

#include "connection/ConnectionClosed.h"
#include "connection/ServerSocket.h"

#include <QMutexLocker>
#include <QThread>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr std::int64_t MemoryMs = std::chrono::milliseconds(SignInThrottle::Memory).count();
// Beyond this many records the forgotten ones are swept out.
constexpr qsizetype SweepAbove = 1024;
constexpr qsizetype MostRecords = 65536;

} // namespace

SignInThrottle::SignInThrottle()
{
    m_clock.start();
}

void SignInThrottle::admit(const QString &account, const QHostAddress &host)
{
    const QString key = account.toCaseFolded();
    // Taken once, before the loop: computed anew in each round, the turn would keep moving ahead
    // of the clock.
    const std::int64_t notBefore = accountTurn(key);
    while (!tryTakeTurn(key, host, notBefore)) {
        if (QThread::currentThread()->isInterruptionRequested())
            throw ConnectionClosed(u"the service is stopping"_s);
        QThread::msleep(static_cast<unsigned long>(ServerSocket::WaitSlice.count()));
    }
}

void SignInThrottle::settle(const QString &account, const QHostAddress &host, bool succeeded)
{
    const QMutexLocker lock(&m_mutex);
    for (Record *record : {&m_accounts[account.toCaseFolded()], &m_hosts[host]}) {
        // forgetOld() may have dropped the record since admit(), which leaves a fresh one at 0;
        // going to -1 would grant the host an extra slot.
        record->running = std::max(0, record->running - 1);
        // A success does not reset the count; it goes only when the record is forgotten.
        record->failures += succeeded ? 0 : 1;
    }
}

std::int64_t SignInThrottle::accountTurn(const QString &account)
{
    const QMutexLocker lock(&m_mutex);
    const std::int64_t now = m_clock.elapsed();
    forgetOld(now);
    const Record &byAccount = record(m_accounts, account, now);
    if (byAccount.failures < FreeAccountAttempts)
        return now;
    // With 10 failures the delay is 250 ms, with 12 it is 1000 ms, and from 15 on the cap of 5000
    // ms holds.
    return now + interval(byAccount.failures, FreeAccountAttempts, LongestAccountDelay);
}

bool SignInThrottle::tryTakeTurn(const QString &account, const QHostAddress &host, std::int64_t notBeforeMs)
{
    const QMutexLocker lock(&m_mutex);
    const std::int64_t now = m_clock.elapsed();
    Record &byHost = record(m_hosts, host, now);
    if (now < notBeforeMs || byHost.running >= RunningPerHost)
        return false;
    if (byHost.failures >= FreeHostAttempts) {
        if (now < byHost.nextTurnMs)
            return false;
        // Booked on admission and not in settle(), so that waiting attempts from one host are
        // spaced out: after 5 failures the next may start 1000 ms later.
        byHost.nextTurnMs = now + interval(byHost.failures, FreeHostAttempts, LongestHostInterval);
    }
    // This may insert into m_accounts only, so byHost, a reference into m_hosts, stays valid.
    Record &byAccount = record(m_accounts, account, now);
    for (Record *taken : {&byHost, &byAccount}) {
        ++taken->running;
        taken->lastMs = now;
    }
    return true;
}

// A record not touched for Memory starts afresh.
template<typename Key>
SignInThrottle::Record &SignInThrottle::record(QHash<Key, Record> &records, const Key &key, std::int64_t nowMs)
{
    Record &found = records[key];
    // A record with an attempt still running is kept however old it is, as settle() has yet to
    // count it down.
    if (found.running == 0 && nowMs - found.lastMs > MemoryMs)
        found = Record{.lastMs = nowMs};
    return found;
}

void SignInThrottle::forgetOld(std::int64_t nowMs)
{
    const auto old = [nowMs](const auto &entry) { return nowMs - entry.value().lastMs > MemoryMs; };
    if (m_hosts.size() > SweepAbove)
        m_hosts.removeIf(old);
    if (m_accounts.size() > SweepAbove)
        m_accounts.removeIf(old);
    // A flood of hosts within the quarter hour: rather forget than grow.
    if (m_hosts.size() > MostRecords)
        m_hosts.clear();
}

std::int64_t SignInThrottle::interval(int attempts, int free, std::chrono::milliseconds longest)
{
    // Bounds the shift, so that no number of failures can overflow it before the cap applies: 250
    // << 20 is 262144000.
    const int doublings = std::min(attempts - free, 20);
    return std::min<std::int64_t>(FirstInterval.count() << doublings, longest.count());
}
