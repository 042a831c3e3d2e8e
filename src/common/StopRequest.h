#pragma once

#include <QObject>

#include <atomic>

// A request to stop long work early (the user's Ctrl-C, a shutdown): the
// work polls isRequested() between pieces, and a tool it waits on is
// ended when requested() is emitted.
class StopRequest : public QObject
{
    Q_OBJECT

public:
    bool isRequested() const { return m_requested.load(); }
    // Sets the flag and emits requested(), the first time only.
    void request();
    // Only sets the flag: safe in a signal handler, where nothing may be
    // emitted. request() follows from the event loop.
    void markRequested() noexcept { m_requested.store(true); }

signals:
    void requested();

private:
    static_assert(std::atomic_bool::is_always_lock_free);
    std::atomic_bool m_requested = false;
    std::atomic_bool m_announced = false;
};
