#pragma once

#include <cstdint>

// A process's resident memory, from /proc/PID/status, in kilobytes; pid 0
// is this process.
namespace ProcessMemory {

std::int64_t residentKb(std::int64_t pid = 0);
std::int64_t peakResidentKb(std::int64_t pid = 0);
// Starts a new peak from the current resident size (Linux 4.0 and later).
void resetPeak(std::int64_t pid = 0);

} // namespace ProcessMemory
