#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// Packs aSource into a new 7z archive aTargetDirectory + aEntryName (the
// directory ends with a separator) holding it as the single LZMA entry
// aEntryName, at level 5, through the 7-Zip library aLibraryFile. oOutput
// receives the archive's path. aProgress, when given, sees the bytes of
// input done and their total, and cancels with false. A source that does
// not exist gives an archive without entries. Throws an Exception with
// the user's text on failure, after deleting a partly written archive;
// the library is unloaded on every way out.
void CompressFile(const QString &aLibraryFile, const QString &aSource, const QString &aEntryName,
                  const QString &aTargetDirectory, QString &oOutput,
                  const std::function<bool(std::uint64_t aDone, std::uint64_t aTotal)> &aProgress = {});
