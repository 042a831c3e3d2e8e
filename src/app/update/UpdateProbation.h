#pragma once

#include <QByteArray>
#include <QString>

// An update whose new program has yet to show that it runs. From before
// the swap until the new program has run for ProgramControl::HandOverWatch,
// a record beside the program (AutoUpgrader::ProbationFileOf) names the new
// program and the kept one by size and SHA-256, and counts the new one's
// starts. The instance that updated watches the first start itself; a
// later start that finds an earlier one never lasted (it crashed or was
// killed at its start, with nobody left to watch it) puts the kept program
// back. Only names change on the way, so a full disk does not stop that.
class UpdateProbation
{
public:
    // A program file by its size and SHA-256.
    struct Fingerprint
    {
        qint64 Size = -1;
        QByteArray Sha256;

        bool operator==(const Fingerprint &) const = default;

        // Throws Exception when the file cannot be read whole.
        static Fingerprint of(const QString &aFile);
        // False too when the file cannot be read.
        static bool holds(const QString &aFile, const Fingerprint &aFingerprint);
    };

    enum class Verdict {
        // No update waits to be proved: run.
        Run,
        // This start is the new version's first: run, and settle() once it
        // has lasted.
        OnProbation,
        // The kept program is back in the program file's place: this
        // instance ends and starts it instead.
        Restored,
    };

    // Before the swap; throws Exception when the record cannot be saved.
    static void begin(const QString &aProgramFile, const QString &aVersion, const Fingerprint &aNew,
                      const Fingerprint &aKept);
    // The new program has proved itself, or the old one is back.
    static void end(const QString &aProgramFile);
    // A start of aProgramFile that holds the single-instance guard, before
    // anything of this version that may fail.
    static Verdict atStart(const QString &aProgramFile);
    // The start on probation has lasted: the update is done.
    static void settle(const QString &aProgramFile);
};
