#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// The upload job's work folder (BackUp/ beside the program) and the rules
// that keep its fixed-name work files from ever standing for the database:
// a copy, a backup or an archive written over the database, or deleted as
// if it were a work file, would lose the shop's data while the job reports
// success. The folder and the files in it are the owner's alone: they hold
// the whole database.
class WorkFolder
{
public:
    // directory ends with a separator; database is the file the job protects.
    WorkFolder(QString directory, QString database);

    // Creates the folder, or takes an existing one, for its owner only;
    // false when it cannot be made.
    static bool create(const QString &directory);
    // The lock file beside the folder that one job at a time holds.
    static QString lockFileOf(const QString &directory);

    // True when the database lies inside the folder (also through links).
    bool holdsDatabase() const;
    // Throws Exception when target is the database or source itself (a
    // link or another name for the same file counts as the same file).
    void checkTarget(const QString &target, const QString &source) const;
    // Deletes a work file if it exists, never the database.
    void remove(const QString &file) const;

    // Copies the database to target, made for the owner only and given the
    // database's modification time, which it returns: the archive's entry
    // then tells when the shop last wrote its data. Throws Exception on
    // failure. beforeEachPiece runs before each megabyte is copied and may
    // stop the copy by throwing; the partial copy is then removed.
    QDateTime copyDatabase(const QString &target, const std::function<void()> &beforeEachPiece = {}) const;
    static void stamp(const QString &file, const QDateTime &modified);
    // Makes file empty and for its owner only, for a tool to write: gbak
    // writes into the file it finds, keeping its mode.
    static void reserve(const QString &file);

    static bool sameFile(const QString &a, const QString &b);

private:
    QString m_directory;
    QString m_database;
};
