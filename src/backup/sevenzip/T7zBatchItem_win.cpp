#include "backup/sevenzip/T7zBatchItem.h"

#include <QDir>

#include <windows.h>

namespace {

std::uint64_t Ticks(const FILETIME &time)
{
    return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

// A link's own entry has no size and carries FILE_ATTRIBUTE_REPARSE_POINT;
// opening it reaches its target, whose data is what gets packed. Reading
// attributes only, the open ignores other programs' share modes.
bool ReadTarget(const wchar_t *path, WIN32_FILE_ATTRIBUTE_DATA &oData)
{
    const HANDLE file
        = ::CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool read = ::GetFileInformationByHandle(file, &info);
    ::CloseHandle(file);
    if (read)
        oData = {info.dwFileAttributes, info.ftCreationTime, info.ftLastAccessTime,
                 info.ftLastWriteTime,  info.nFileSizeHigh,  info.nFileSizeLow};
    return read;
}

} // namespace

std::optional<T7zBatchItem> T7zBatchItem::FromFile(const QString &aSourceFile, const QString &aPath)
{
    const QString native = QDir::toNativeSeparators(aSourceFile);
    const auto *path = reinterpret_cast<const wchar_t *>(native.utf16());
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path, GetFileExInfoStandard, &data))
        return std::nullopt;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && !ReadTarget(path, data))
        return std::nullopt;
    if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
        return std::nullopt;
    T7zBatchItem item;
    item.sourceFile = aSourceFile;
    item.path = aPath;
    item.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    item.attributes = data.dwFileAttributes;
    // Zero where the file system keeps no creation time.
    if (const std::uint64_t created = Ticks(data.ftCreationTime); created != 0)
        item.creationTime = created;
    item.lastWriteTime = Ticks(data.ftLastWriteTime);
    return item;
}
