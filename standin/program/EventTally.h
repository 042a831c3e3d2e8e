#pragma once

#include <QDateTime>
#include <QMutex>
#include <QString>

#include <chrono>
#include <map>

class ServiceClock;

// Events a peer can cause as often as it likes (a connection refused, one
// put out for a newcomer) go to the log as counts, so that a flood of
// connections writes a few lines an interval instead of one per
// connection: the first event of each kind in an interval is written as
// its own line, the others are only counted, and once the interval is
// over one line tells how many of each kind there were besides. Shared by
// the threads of one side of the service.
class EventTally
{
public:
    explicit EventTally(const ServiceClock &clock, std::chrono::seconds interval = DefaultInterval);
    // Writes what is still counted.
    ~EventTally();
    EventTally(const EventTally &) = delete;
    EventTally &operator=(const EventTally &) = delete;

    // kind names what happened in the interval's summary line ("connections
    // refused, too many from one address"); line is this event's own line,
    // written only when it is the first of its kind in the interval.
    void note(const QString &kind, const QString &line);
    // Writes the summary of an interval that is over; to be called now and
    // then, so that the count of the last events of a flood is not held back.
    void flush();

    static constexpr std::chrono::seconds DefaultInterval{10};

private:
    void flushLocked(bool evenIfOpen);

    QMutex m_mutex;
    const ServiceClock &m_clock;
    std::chrono::seconds m_interval;
    // Invalid while no interval is open.
    QDateTime m_intervalStart;
    // Of each kind met in the open interval, the events beyond its first.
    std::map<QString, qint64> m_beyondFirst;
};
