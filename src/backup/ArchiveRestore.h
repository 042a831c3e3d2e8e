#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <cstdint>
#include <functional>

// Turns an archive of the upload job back into a working database: its one
// entry decoded through the 7-Zip library (the stored CRC checked); a gbak
// backup (an archive named ….gbk.7z, or an entry named ….gbk) restored
// with gbak -c into <name>.FDB, a plain copy taken as it is; the database
// then validated with gfix -v -full. Everything is made under temporary
// names in the target folder and takes its final name only when all went
// well, never over an existing file, so a failure at any step leaves
// nothing behind.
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
    QString restoreBackup(const QString &backup, const QString &folder);
    void validate(const QString &database);

    Tools m_tools;
    Report m_report;
};
