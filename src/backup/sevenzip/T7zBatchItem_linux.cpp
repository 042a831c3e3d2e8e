#include "backup/sevenzip/T7zBatchItem.h"

#include "backup/sevenzip/SevenZipTypes.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Seconds from 1601-01-01 (FILETIME's epoch) to 1970-01-01.
constexpr std::int64_t FileTimeEpochOffset = 11644473600;
constexpr std::int64_t TicksPerSecond = 10000000;

std::uint64_t FileTimeOf(const struct statx_timestamp &time)
{
    const std::int64_t seconds = time.tv_sec + FileTimeEpochOffset;
    if (seconds < 0)
        return 0;
    return static_cast<std::uint64_t>(seconds) * TicksPerSecond + time.tv_nsec / 100;
}

// Windows' read-only flag belongs to the file, not to whoever asks, so the
// owner's write permission stands for it rather than access(W_OK), which
// is always true for root.
std::uint32_t AttributesOf(std::uint16_t mode)
{
    std::uint32_t attributes = SevenZip::FileAttributeArchive;
    if ((mode & S_IWUSR) == 0)
        attributes |= SevenZip::FileAttributeReadOnly;
    return attributes;
}

} // namespace

std::optional<T7zBatchItem> T7zBatchItem::FromFile(const QString &aSourceFile, const QString &aPath)
{
    // statx, because struct stat has no creation time (st_ctime is the
    // last status change); file systems without one leave STATX_BTIME out
    // of the returned mask.
    struct statx info
    {
    };
    if (::statx(AT_FDCWD, QFile::encodeName(aSourceFile).constData(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0
        || !S_ISREG(info.stx_mode))
        return std::nullopt;
    T7zBatchItem item;
    item.sourceFile = aSourceFile;
    item.path = aPath;
    item.size = info.stx_size;
    item.attributes = AttributesOf(info.stx_mode);
    if ((info.stx_mask & STATX_BTIME) != 0)
        item.creationTime = FileTimeOf(info.stx_btime);
    item.lastWriteTime = FileTimeOf(info.stx_mtime);
    return item;
}
