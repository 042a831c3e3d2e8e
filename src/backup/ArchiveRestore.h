#pragma once

#include "settings/ToolDeadline.h"

#include <QProcessEnvironment>
#include <QString>

#include <cstdint>
#include <functional>

class StopRequest;
class T7zInArchive;

// Turns an archive of the upload job back into a working database: its one
// entry decoded through the 7-Zip library (the stored CRC checked); a gbak
// backup (an archive named ….gbk.7z, or an entry named ….gbk) restored
// with gbak -c into <name>.FDB, a plain copy taken as it is; the database
// then validated with gfix -v -full, either tool ended at its deadline.
// What can be told from the archive's list and the target folder (an
// encrypted or unusable entry, a name taken or too long, too little room)
// is refused before anything is written.
// Everything is made under scratch names in the target folder (see
// RestoreScratch) and takes its final name only when all went well, never
// over an existing name and never through a link, readable by its owner
// only. A failure or a stop request at any step leaves nothing behind, a
// folder the restore made included.
class ArchiveRestore
{
public:
    struct Tools
    {
        QString sevenZipLibrary;
        QString gbak;
        QString gfix;
        // The tools' environment, with the database account as the upload
        // job gives it (ISC_USER, ISC_PASSWORD).
        QProcessEnvironment environment;
        // Ends the restore early when requested; may be null.
        const StopRequest *stop = nullptr;
        // How long gbak -c may take, by the backup's size, and gfix, by
        // the restored database's.
        ToolDeadline gbakDeadline = ToolDeadlines::Restore;
        ToolDeadline gfixDeadline = ToolDeadlines::Gfix;
    };
    struct Outcome
    {
        QString entry;
        std::uint64_t entryBytes = 0;
        bool wasBackup = false;
        QString database;
        // The extracted .gbk, when it was asked to be kept.
        QString keptBackup;
    };
    // A line of progress for whoever watches.
    using Report = std::function<void(const QString &line)>;

    ArchiveRestore(Tools tools, Report report);

    // Throws Exception with the reason, in the user's words, on any failure.
    Outcome restore(const QString &archive, const QString &folder, bool keepBackup);

private:
    Outcome inspect(const T7zInArchive &reader, const QString &archive) const;
    void extract(T7zInArchive &reader, const QString &file, Outcome &outcome);
    void restoreBackup(const QString &backup, const QString &restored);
    void validate(const QString &database);
    void throwIfStopped() const;

    Tools m_tools;
    Report m_report;
};
