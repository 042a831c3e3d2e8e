#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// One entry of an archive being written, with the metadata the 7z handler
// asks for. Times are Windows FILETIME values: 100-ns ticks since
// 1601-01-01 UTC.
struct T7zBatchItem
{
    QString sourceFile;
    // The name inside the archive, with '/' between folders.
    QString path;
    std::uint64_t size = 0;
    // Windows file attributes (FILE_ATTRIBUTE_*).
    std::uint32_t attributes = 0;
    // Empty where the file system keeps no creation time.
    std::optional<std::uint64_t> creationTime;
    std::uint64_t lastWriteTime = 0;
    bool isDir = false;
    bool isAnti = false;

    // The entry for aSourceFile if it is an existing regular file (links
    // followed); nothing otherwise.
    static std::optional<T7zBatchItem> FromFile(const QString &aSourceFile, const QString &aPath);
};
