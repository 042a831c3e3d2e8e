#pragma once

#include <cstdint>

// This process's resident memory, from /proc/self/status, in kilobytes.
namespace ProcessMemory {

std::int64_t residentKb();
std::int64_t peakResidentKb();
// Starts a new peak from the current resident size (Linux 4.0 and later).
void resetPeak();

} // namespace ProcessMemory
