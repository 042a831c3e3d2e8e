/*
 * Answers the fixture's platform questions on Windows through the Win32 file and module calls.
 * Paths are turned to native separators and handed over as UTF-16 by Native. Since held access
 * cannot be read directly, AccessHeldTo infers it from two trial opens made by Conflicts.
 */
#include "backup/sevenzip/SevenZipFixture.h"

#include <QDateTime>
#include <QDir>
#include <QTimeZone>

#include <windows.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace SevenZipFixture {

namespace {

// The result points into aNativePath and is valid only as long as that string; a temporary lasts
// until the end of the calling expression.
const wchar_t *Native(const QString &aNativePath)
{
    return reinterpret_cast<const wchar_t *>(aNativePath.utf16());
}

// Whether opening aFile with this access and share mode meets a sharing
// violation from a handle already open.
bool Conflicts(const QString &aFile, DWORD aAccess, DWORD aShare)
{
    const HANDLE file = ::CreateFileW(Native(QDir::toNativeSeparators(aFile)), aAccess, aShare, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    // Other errors, such as a missing file, count as no conflict.
    if (file == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_SHARING_VIOLATION;
    ::CloseHandle(file);
    return false;
}

} // namespace

// Unlike Linux, Windows has separate codes for a missing file and a missing folder.
const SevenZip::HRESULT MissingFileResult = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
const SevenZip::HRESULT MissingFolderResult = HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);

bool IsLoaded(const QString &aLibraryFile)
{
    // GetModuleHandleW adds no reference, so there is nothing to release.
    return ::GetModuleHandleW(Native(QDir::toNativeSeparators(aLibraryFile))) != nullptr;
}

QString ForeignLibrary()
{
    return u"version.dll"_s;
}

void SetSampleTime(const QString &aFile)
{
    const FILETIME time{static_cast<DWORD>(SampleFileTime), static_cast<DWORD>(SampleFileTime >> 32)};
    const HANDLE file = ::CreateFileW(Native(QDir::toNativeSeparators(aFile)), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    // Only the last-write time is set; the null pointers leave creation and access times alone.
    // The handle is closed before the throw, so a failure does not leak it.
    const bool set = file != INVALID_HANDLE_VALUE && ::SetFileTime(file, nullptr, nullptr, &time);
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
    if (!set)
        throw std::runtime_error("cannot set a file time");
}

std::optional<QString> CreationTimeText(const QString &aFile)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(Native(QDir::toNativeSeparators(aFile)), GetFileExInfoStandard, &data))
        return std::nullopt;
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    const std::uint64_t ticks
        = (std::uint64_t{data.ftCreationTime.dwHighDateTime} << 32) | data.ftCreationTime.dwLowDateTime;
    if (ticks == 0)
        return std::nullopt;
    constexpr std::int64_t FileTimeEpochOffset = 11644473600;
    constexpr std::uint64_t TicksPerSecond = 10000000;
    // FILETIME counts from 1601, Unix time from 1970. For SampleFileTime the division gives
    // 13327830489 seconds, less the offset 1683356889, and the remainder 1234567 becomes the
    // fraction.
    const auto seconds = static_cast<std::int64_t>(ticks / TicksPerSecond) - FileTimeEpochOffset;
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()).toString(u"yyyy-MM-dd HH:mm:ss."_s)
        + QString::number(ticks % TicksPerSecond).rightJustified(7, u'0');
}

// Windows tells no access modes, but its share modes betray them: an open
// that forbids others to write fails while a handle with write access is
// open, one that forbids reading while a handle reads.
HeldAccess AccessHeldTo(const QString &aFile)
{
    // Both probes read, so the handle under test has to share reading; otherwise both conflict and
    // the answer is ReadWrite. Sharing deletion keeps delete access from counting. A write-only
    // handle conflicts with the first probe alone, a read-only one with the second.
    const bool writes = Conflicts(aFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE);
    const bool reads = Conflicts(aFile, GENERIC_READ, FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (reads && writes)
        return HeldAccess::ReadWrite;
    if (writes)
        return HeldAccess::Write;
    return reads ? HeldAccess::Read : HeldAccess::None;
}

} // namespace SevenZipFixture
