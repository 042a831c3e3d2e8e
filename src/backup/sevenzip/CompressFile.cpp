/*
 * Sets up one archive object with its source, settings and progress callback, then packs in a
 * single save.
 */
#include "backup/sevenzip/CompressFile.h"

#include "backup/sevenzip/T7zOutArchive.h"

using namespace Qt::StringLiterals;

void CompressFile(const QString &aLibraryFile, const QString &aSource, const QString &aEntryName,
                  const QString &aTargetDirectory, QString &oOutput,
                  const std::function<bool(std::uint64_t aDone, std::uint64_t aTotal)> &aProgress)
{
    T7zOutArchive archive(aLibraryFile, SevenZip::Format7zClassId);
    archive.AddFile(aSource, aEntryName);
    archive.SetProperty(u"X"_s, std::uint32_t{5});
    archive.SetProperty(u"0"_s, u"LZMA"_s);
    if (aProgress)
        archive.SetProgressCallback(aProgress);
    const QString target = aTargetDirectory + aEntryName;
    archive.SaveToFile(target);
    // Set only after the save returns: when it throws, the caller's path keeps its old value.
    oOutput = target;
}
