#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

class QTemporaryFile;

// An archive while it arrives: a temporary file in its account's folder,
// written piece by piece, stored under its name by commit and removed if
// it never is.
class IncomingArchive
{
public:
    IncomingArchive(std::unique_ptr<QTemporaryFile> file, QString directory);
    IncomingArchive(IncomingArchive &&) noexcept;
    IncomingArchive &operator=(IncomingArchive &&) noexcept;
    ~IncomingArchive();

    // Throws Exception (a Chinese text) when the disk refuses the bytes.
    void write(QByteArrayView piece);
    // Adds what write puts on disk to counter too, for others to read.
    void countInto(std::shared_ptr<std::atomic<std::int64_t>> counter) { m_counter = std::move(counter); }
    std::int64_t size() const { return m_size; }
    // Syncs the file, renames it to fileName, never over an existing
    // archive, and syncs the folder. Returns the stored path.
    QString commit(const QString &fileName);

private:
    std::unique_ptr<QTemporaryFile> m_file;
    QString m_directory;
    std::int64_t m_size = 0;
    std::shared_ptr<std::atomic<std::int64_t>> m_counter;
};

// The stored archives: ROOT/<account>/<file name>. A name from the wire is
// only ever a plain file name, so nothing lands outside its account's
// folder; an archive appears under its name complete and on disk, or not
// at all.
class ArchiveStore
{
public:
    explicit ArchiveStore(QString root);

    // Not empty, not "." or "..", no path separator of either system, no
    // NUL or other control character, and short enough for any file system.
    static bool isPlainFileName(const QString &name);

    // Opens a temporary file in the account's folder for an archive that
    // is about to arrive. Throws Exception (a Chinese text).
    IncomingArchive receive(const QString &account) const;
    // Receives bytes whole and commits them: a temporary file beside the
    // target, synced and renamed into place; never replaces an existing
    // archive. Returns the stored path. Throws Exception (a Chinese text)
    // and leaves nothing behind when any step fails.
    QString store(const QString &account, const QString &fileName, const QByteArray &bytes) const;
    // Bytes free to the service on the archives' disk; -1 when unknown.
    std::int64_t freeBytes() const;
    // Takes back a stored archive whose upload failed afterwards.
    void remove(const QString &storedPath) const;
    // Copies a stored archive into directory under its own name, never
    // over an existing file, and checks that the copy reads back equal to
    // the stored file. Returns the copy's path; throws Exception and
    // leaves no copy when any step fails.
    QString exportTo(const QString &account, const QString &fileName, const QString &directory) const;

    static constexpr qsizetype MaxFileNameBytes = 200;

private:
    QString accountDirectory(const QString &account) const;

    QString m_root;
};
