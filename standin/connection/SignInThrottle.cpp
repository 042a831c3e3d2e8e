#include "SignInThrottle.h"

#include "ConnectionClosed.h"
#include "ServerSocket.h"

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
    const std::int64_t turn = reserveTurn(account.toCaseFolded(), host);
    while (m_clock.elapsed() < turn) {
        if (QThread::currentThread()->isInterruptionRequested())
            throw ConnectionClosed(u"the service is stopping"_s);
        const std::int64_t slice = ServerSocket::WaitSlice.count();
        QThread::msleep(static_cast<unsigned long>(std::min<std::int64_t>(turn - m_clock.elapsed(), slice)));
    }
}

void SignInThrottle::settle(const QString &account, const QHostAddress &host, bool succeeded)
{
    const QMutexLocker lock(&m_mutex);
    for (Record *record : {&m_accounts[account.toCaseFolded()], &m_hosts[host]}) {
        record->pending = std::max(0, record->pending - 1);
        record->failures += succeeded ? 0 : 1;
    }
}

std::int64_t SignInThrottle::reserveTurn(const QString &account, const QHostAddress &host)
{
    const QMutexLocker lock(&m_mutex);
    const std::int64_t now = m_clock.elapsed();
    forgetOld(now);
    Record &byHost = m_hosts[host];
    Record &byAccount = m_accounts[account];
    for (Record *record : {&byHost, &byAccount}) {
        if (now - record->lastMs > MemoryMs)
            *record = Record{};
    }
    std::int64_t turn = now;
    // Attempts still under way count too, so that many at once cannot all
    // slip through before the first has failed.
    const int hostAttempts = byHost.failures + byHost.pending;
    if (hostAttempts >= FreeHostAttempts) {
        turn = std::max(now, byHost.nextTurnMs);
        byHost.nextTurnMs = turn + interval(hostAttempts, FreeHostAttempts, LongestHostInterval);
    }
    if (byAccount.failures >= FreeAccountAttempts)
        turn = std::max(turn, now + interval(byAccount.failures, FreeAccountAttempts, LongestAccountDelay));
    for (Record *record : {&byHost, &byAccount}) {
        ++record->pending;
        record->lastMs = now;
    }
    return turn;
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
    const int doublings = std::min(attempts - free, 20);
    return std::min<std::int64_t>(FirstInterval.count() << doublings, longest.count());
}
