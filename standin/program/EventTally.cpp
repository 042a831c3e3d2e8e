#include "program/EventTally.h"

#include "program/ServiceClock.h"
#include "program/ServiceLog.h"

#include <QMutexLocker>
#include <QStringList>

using namespace Qt::StringLiterals;

EventTally::EventTally(const ServiceClock &clock, std::chrono::seconds interval)
    : m_clock(clock)
    , m_interval(interval)
{
}

EventTally::~EventTally()
{
    const QMutexLocker lock(&m_mutex);
    flushLocked(true);
}

void EventTally::note(const QString &kind, const QString &line)
{
    const QMutexLocker lock(&m_mutex);
    flushLocked(false);
    if (!m_intervalStart.isValid())
        m_intervalStart = m_clock.now();
    const auto [counted, first] = m_beyondFirst.try_emplace(kind, 0);
    if (first)
        ServiceLog::line(line);
    else
        ++counted->second;
}

void EventTally::flush()
{
    const QMutexLocker lock(&m_mutex);
    flushLocked(false);
}

// The interval is over once the clock has passed its end, or, should the
// clock be set back, before its start.
void EventTally::flushLocked(bool evenIfOpen)
{
    if (!m_intervalStart.isValid())
        return;
    const qint64 elapsed = m_intervalStart.secsTo(m_clock.now());
    if (!evenIfOpen && elapsed >= 0 && elapsed < m_interval.count())
        return;
    QStringList counts;
    for (const auto &[kind, count] : m_beyondFirst) {
        if (count > 0)
            counts.append(QString::number(count) + u' ' + kind);
    }
    if (!counts.isEmpty()) {
        ServiceLog::line(u"besides the lines above, in "_s + QString::number(std::max<qint64>(elapsed, 0)) + u" s: "_s
                         + counts.join(u"; "_s));
    }
    m_intervalStart = QDateTime();
    m_beyondFirst.clear();
}
