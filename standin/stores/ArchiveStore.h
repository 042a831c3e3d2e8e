#pragma once

#include <QByteArray>
#include <QString>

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

    // Writes a temporary file beside the target, syncs it and renames it
    // into place; never replaces an existing archive. Returns the stored
    // path. Throws Exception (a Chinese text) and leaves nothing behind
    // when any step fails.
    QString store(const QString &account, const QString &fileName, const QByteArray &bytes) const;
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
