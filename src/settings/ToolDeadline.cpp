/*
 * Gives one tool run the floor plus the per-gigabyte time scaled by the database's size, negative
 * inputs counting as zero.
 */
#include "settings/ToolDeadline.h"

#include <algorithm>
#include <cmath>
#include <limits>

std::chrono::milliseconds ToolDeadline::forSize(qint64 bytes) const
{
    constexpr double Gigabyte = 1024.0 * 1024.0 * 1024.0;
    // QTimer's limit, some 24 days: far beyond any run worth waiting for.
    constexpr double Longest = std::numeric_limits<int>::max() / 1000 * 1000.0;
    const double milliseconds = static_cast<double>(std::max<std::chrono::milliseconds::rep>(floor.count(), 0))
        + static_cast<double>(std::max<std::chrono::milliseconds::rep>(perGigabyte.count(), 0))
            * (static_cast<double>(std::max<qint64>(bytes, 0)) / Gigabyte);
    // Gfix with 0.25 GB: 600000 + 150000 ms gives 750 s. Longest is itself whole seconds, so
    // rounding up cannot pass it.
    const double seconds = std::ceil(std::min(milliseconds, Longest) / 1000.0);
    return std::chrono::seconds(
        std::max(static_cast<std::chrono::seconds::rep>(seconds), std::chrono::seconds::rep(1)));
}
