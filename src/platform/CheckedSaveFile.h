#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QSaveFile>
#include <QString>

#include <optional>

// A file replaced whole or not at all, on a disk that may be full. QSaveFile
// alone is not enough: its buffered writes can fail on a full disk and its
// commit still rename the short file over the old one (seen with Qt 6.4,
// an empty file committed after write() failed with ENOSPC). Here every
// write goes straight to the file and is checked, and the file's size on
// disk is compared with what was written before it replaces anything.
// Every failure throws Exception naming the file and the cause; the old
// file is then left as it was and the temporary one removed.
class CheckedSaveFile
{
public:
    // permissions: given to a file that does not exist yet; an existing
    // file's mode is kept.
    explicit CheckedSaveFile(const QString &path, std::optional<QFileDevice::Permissions> permissions = std::nullopt);

    void append(const QByteArray &bytes);
    // Flushed to the disk and renamed over the file.
    void commit();

    qint64 written() const { return m_written; }

    // The whole file in one step.
    static void save(const QString &path, const QByteArray &bytes,
                     std::optional<QFileDevice::Permissions> permissions = std::nullopt);

private:
    [[noreturn]] void fail(const QString &cause);

    QSaveFile m_file;
    qint64 m_written = 0;
};
