#pragma once

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <optional>

// What a writer of a file changes, read before and after the file is
// copied: when two stamps are equal, nothing wrote to the file in between
// as far as the file system tells. Times keep the file system's full
// resolution, the change time included, which a write moves even where the
// modification time is set back; the file's identity tells a file put in
// place under the same name.
struct FileStamp
{
    qint64 size = -1;
    // Last write of the data, and last change of the data or of what is
    // recorded about the file, in the platform's own units: nanoseconds
    // since 1970 on Linux, 100-ns ticks since 1601 on Windows.
    qint64 modified = 0;
    qint64 changed = 0;
    // Inode and device on Linux, file index and volume serial on Windows.
    quint64 file = 0;
    quint64 volume = 0;

    // nullopt when the file cannot be looked at, or when it changed at each
    // moment the file system could tell apart from the next (see the
    // platform's file).
    static std::optional<FileStamp> of(const QString &path);
    // Whether the file still has `stamp` once `quiet` has gone by since the
    // change the stamp shows, by the clock the file system stamps with:
    // waits for what is left of that time, and answers false as soon as the
    // file changed.
    static bool restsAt(const QString &path, const FileStamp &stamp, std::chrono::milliseconds quiet);

    bool operator==(const FileStamp &) const = default;
};
