#include "platform/FileStamp.h"

#include <QFile>

#include <sys/stat.h>
#include <time.h>

#include <algorithm>

namespace {

constexpr qint64 NanosecondsPerSecond = 1'000'000'000;
// Ticks of the coarse clock that a stamp waits for one without a change.
constexpr int SettleTicks = 10;
// How often a resting file is looked at: a change ends the wait early.
constexpr qint64 RestPoll = 20'000'000;

qint64 nanoseconds(const timespec &time)
{
    return static_cast<qint64>(time.tv_sec) * NanosecondsPerSecond + time.tv_nsec;
}

timespec timespecOf(qint64 nanoseconds)
{
    return {static_cast<time_t>(nanoseconds / NanosecondsPerSecond),
            static_cast<long>(nanoseconds % NanosecondsPerSecond)};
}

qint64 coarseNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return nanoseconds(now);
}

} // namespace

// The kernel stamps a file's times with its coarse clock, which moves one
// timer tick at a time (1 to 10 ms, CONFIG_HZ); finer times go only to a
// file whose times were read since its last change, and only on file
// systems with multigrain timestamps (ext4, xfs, btrfs and tmpfs from
// Linux 6.13; Debian 12 runs 6.1). So a write in the tick of the change a
// stamp shows would leave every time as it is. A stamp counts once the
// coarse clock has passed its change time: any later write must then move
// it. A change time far ahead of the clock was stamped before the clock was
// set back, and the writes of a copy's few seconds do not reach it.
std::optional<FileStamp> FileStamp::of(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    timespec tick{};
    ::clock_getres(CLOCK_REALTIME_COARSE, &tick);
    for (int attempt = 0; attempt < SettleTicks; ++attempt) {
        struct stat status = {};
        if (::stat(name.constData(), &status) != 0)
            return std::nullopt;
        const qint64 changed = nanoseconds(status.st_ctim);
        const qint64 now = coarseNow();
        if (changed < now || changed > now + NanosecondsPerSecond)
            return FileStamp{status.st_size, nanoseconds(status.st_mtim), changed, status.st_ino, status.st_dev};
        ::nanosleep(&tick, nullptr);
    }
    return std::nullopt;
}

bool FileStamp::restsAt(const QString &path, const FileStamp &stamp, std::chrono::milliseconds quiet)
{
    const qint64 quietFor = std::chrono::nanoseconds(quiet).count();
    const qint64 start = coarseNow();
    // Where the clock was set back since the change, the rest counts from now.
    const qint64 end = (stamp.changed > start + NanosecondsPerSecond ? start : stamp.changed) + quietFor;
    while (true) {
        if (of(path) != stamp)
            return false;
        const qint64 now = coarseNow();
        if (now >= end)
            return true;
        const timespec pause = timespecOf(std::min(end - now, RestPoll));
        ::nanosleep(&pause, nullptr);
    }
}
