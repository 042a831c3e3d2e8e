#pragma once

#include "platform/FileLock.h"

#include <QString>

#include <functional>
#include <memory>

// The files a restore writes before its result takes the final name, all
// called .restore-XXXXXX.<kind> in the target folder and held by the lock
// file .restore-XXXXXX.lock for as long as the restore runs. A restore
// that was killed (the only end that cannot remove them) leaves a lock
// nobody holds: the next restore into that folder finds it and removes
// what belongs to it, while a restore still running keeps its own.
class RestoreScratch
{
public:
    using Report = std::function<void(const QString &line)>;

    // Throws an Exception when the folder cannot be written.
    RestoreScratch(const QString &folder, const Report &report);
    ~RestoreScratch();
    RestoreScratch(const RestoreScratch &) = delete;
    RestoreScratch &operator=(const RestoreScratch &) = delete;

    // The scratch file of one kind ("part", "FDB"); made by whoever writes
    // it, removed here unless it was renamed away.
    QString path(const QString &kind) const;

private:
    static int removeLeftovers(const QString &folder);

    QString m_folder;
    QString m_stem;
    std::unique_ptr<FileLock> m_lock;
};
