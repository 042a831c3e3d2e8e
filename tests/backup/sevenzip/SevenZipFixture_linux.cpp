/*
 * Answers the fixture's platform questions on Linux through the dynamic loader, file time calls
 * and /proc. The tests use it to see whether a library is still loaded, which access is held to a
 * file, and which times and error codes to expect in an archive or a message.
 */
#include "backup/sevenzip/SevenZipFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace SevenZipFixture {

// 7z.so words an errno as 0x8800xxxx.
const SevenZip::HRESULT MissingFileResult
    = static_cast<SevenZip::HRESULT>(SevenZip::Result::ErrnoFacility | std::uint32_t{ENOENT});
// Linux reports ENOENT for a missing file and for a missing folder on the way to it, so one value
// serves both.
const SevenZip::HRESULT MissingFolderResult = MissingFileResult;

bool IsLoaded(const QString &aLibraryFile)
{
    // RTLD_NOLOAD finds the library only if it is already loaded, but still adds a reference;
    // without the dlclose below, the check itself would keep the library loaded.
    void *handle = ::dlopen(QFile::encodeName(aLibraryFile).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    ::dlclose(handle);
    return true;
}

QString ForeignLibrary()
{
    return u"/usr/lib/x86_64-linux-gnu/libz.so.1"_s;
}

void SetSampleTime(const QString &aFile)
{
    // The first element is the access time, the second the modification time.
    const struct timespec times[2] = {{SampleSeconds, SampleNanoseconds}, {SampleSeconds, SampleNanoseconds}};
    if (::utimensat(AT_FDCWD, QFile::encodeName(aFile).constData(), times, 0) != 0)
        throw std::runtime_error("cannot set a file time");
}

std::optional<QString> CreationTimeText(const QString &aFile)
{
    struct statx info
    {
    };
    // statx can succeed without a creation time; the mask tells whether the file system supplied
    // one.
    if (::statx(AT_FDCWD, QFile::encodeName(aFile).constData(), 0, STATX_BTIME, &info) != 0
        || (info.stx_mask & STATX_BTIME) == 0)
        return std::nullopt;
    const QDateTime time = QDateTime::fromSecsSinceEpoch(info.stx_btime.tv_sec, QTimeZone::utc());
    // QDateTime stops at milliseconds, so the 100 ns digits are added by hand, padded with zeros:
    // 5000 ns become 0000050.
    return time.toString(u"yyyy-MM-dd HH:mm:ss."_s)
        + QString::number(info.stx_btime.tv_nsec / 100).rightJustified(7, u'0');
}

// The access mode of the first descriptor on aFile, from /proc/self/fdinfo.
HeldAccess AccessHeldTo(const QString &aFile)
{
    const QDir descriptors(u"/proc/self/fd"_s);
    for (const QString &entry : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        // The link target is a full, resolved path, so aFile has to be given in that form to
        // match.
        if (QFile::symLinkTarget(descriptors.filePath(entry)) != aFile)
            continue;
        QFile info(u"/proc/self/fdinfo/"_s + entry);
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : info.readAll().split('\n')) {
            if (!line.startsWith("flags:"))
                continue;
            // The flags are octal: 0100002 masked with O_ACCMODE leaves 2, O_RDWR, which falls to
            // the default case.
            switch (line.mid(6).trimmed().toInt(nullptr, 8) & O_ACCMODE) {
            case O_RDONLY:
                return HeldAccess::Read;
            case O_WRONLY:
                return HeldAccess::Write;
            default:
                return HeldAccess::ReadWrite;
            }
        }
    }
    return HeldAccess::None;
}

} // namespace SevenZipFixture
