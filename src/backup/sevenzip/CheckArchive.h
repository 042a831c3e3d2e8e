#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// Reads the archive just written back through the 7-Zip library
// aLibraryFile: it must hold exactly the entry aEntryName, whose bytes
// decode with the CRC the archive stores and come to aExpectedSize, the
// size of the file that was packed. The decoded bytes go nowhere.
// aProgress sees bytes decoded and their total, and cancels with false.
// Throws an Exception with the user's text naming what is wrong.
void CheckArchive(const QString &aLibraryFile, const QString &aArchive, const QString &aEntryName,
                  std::uint64_t aExpectedSize,
                  const std::function<bool(std::uint64_t aDone, std::uint64_t aTotal)> &aProgress = {});
