#pragma once

#include <QtGlobal>

#include <chrono>

// How long one run of a Firebird tool may take before it is ended: a
// floor, for starting and for the server's own delays, plus a time per GB
// (2^30 bytes) of the database it works on, since gfix and gbak read all
// of it and nbackup's release writes back what changed meanwhile.
struct ToolDeadline
{
    std::chrono::milliseconds floor{0};
    std::chrono::milliseconds perGigabyte{0};

    // For a database of `bytes`: in whole seconds, rounded up, so that the
    // owner is told exactly what was allowed; at least one second.
    std::chrono::milliseconds forSize(qint64 bytes) const;
};

// The built-in deadlines, which [Firebird] <Tool>Deadline and
// <Tool>DeadlinePerGB replace (TAppInfo). A deadline is for a tool that
// hangs; one that cuts a slow run short costs the owner a checked upload,
// so they are far beyond a slow shop server. Here (pipeline_bench, a
// 138 MB database in the page cache) gfix -v -full took 0.1 s, gbak -b
// 0.5 s, nbackup's three runs 0.13 s together; an old server reading an
// old disk at 50 MB/s with a CPU ten times slower would take about a
// minute per GB for gfix or gbak. gbak -c also builds every index anew.
namespace ToolDeadlines {

using namespace std::chrono_literals;

// nbackup -L, -N and -F.
inline constexpr ToolDeadline Nbackup{2min, 1min};
// gfix -v -full, of the upload's copy and of a restored database.
inline constexpr ToolDeadline Gfix{10min, 10min};
// gbak -b of the upload's copy.
inline constexpr ToolDeadline Gbak{10min, 10min};
// gbak -c of a restore, per GB of the backup.
inline constexpr ToolDeadline Restore{10min, 30min};

} // namespace ToolDeadlines
