#include "platform/FileStamp.h"

#include <QDir>

#include <windows.h>

#include <algorithm>

namespace {

constexpr qint64 TicksPerMillisecond = 10'000;
constexpr qint64 TicksPerSecond = 1000 * TicksPerMillisecond;
// How often a resting file is looked at: a change ends the wait early.
constexpr qint64 RestPollMilliseconds = 20;

// The system time that NTFS stamps files with, in 100-ns ticks since 1601.
qint64 systemNow()
{
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    return static_cast<qint64>((static_cast<quint64>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
}

} // namespace

// NTFS does not stamp every write: a write through a handle is noted on the
// handle, and the last-write and change times move when that handle is
// closed, or earlier where NTFS records the file's size anyway (Microsoft's
// answer on the cifs-protocol list; "File Times": "the only guarantee about
// a file time stamp is that the file time is correctly reflected when the
// handle that makes the change is closed"). A server or an embedded engine
// keeps the database open, so between two stamps its writes show in the
// size when the file grew and in the times when NTFS happened to update
// them: a hint, not a proof. The copy under the server's backup lock is
// what stands on its own here.
std::optional<FileStamp> FileStamp::of(const QString &path)
{
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    // For the attributes only: such a handle meets no sharing mode, also not
    // that of a server which holds the file for itself alone.
    const HANDLE file
        = ::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    // Both are there since Windows Vista: the identity and size, then the
    // times with the change time that BY_HANDLE_FILE_INFORMATION lacks.
    BY_HANDLE_FILE_INFORMATION information{};
    FILE_BASIC_INFO times{};
    const bool read = ::GetFileInformationByHandle(file, &information)
        && ::GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times);
    ::CloseHandle(file);
    if (!read)
        return std::nullopt;
    const auto wide = [](DWORD high, DWORD low) { return (static_cast<quint64>(high) << 32) | low; };
    return FileStamp{static_cast<qint64>(wide(information.nFileSizeHigh, information.nFileSizeLow)),
                     times.LastWriteTime.QuadPart, times.ChangeTime.QuadPart,
                     wide(information.nFileIndexHigh, information.nFileIndexLow), information.dwVolumeSerialNumber};
}

// By the change time, which NTFS may move late (above): the rest is as
// sure as the stamp.
bool FileStamp::restsAt(const QString &path, const FileStamp &stamp, std::chrono::milliseconds quiet)
{
    const qint64 quietFor = quiet.count() * TicksPerMillisecond;
    const qint64 start = systemNow();
    // Where the clock was set back since the change, the rest counts from now.
    const qint64 end = (stamp.changed > start + TicksPerSecond ? start : stamp.changed) + quietFor;
    while (true) {
        if (of(path) != stamp)
            return false;
        const qint64 now = systemNow();
        if (now >= end)
            return true;
        ::Sleep(static_cast<DWORD>(std::min((end - now) / TicksPerMillisecond + 1, RestPollMilliseconds)));
    }
}
