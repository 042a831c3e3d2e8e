#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

// Finds the Firebird installation whose tools the snapshot runs: the
// setting first, then on Linux $FIREBIRD, /opt/firebird/ (the official
// kits) and /usr/ (Debian's packages), on Windows the default instance
// that Firebird's installer records in the registry. The first that has
// both gfix and gbak wins; else the first installation there is, since a
// server installed without its command-line tools still holds the
// database, and only a checked upload needs them.
class FirebirdTools
{
public:
    // The installation directory with a trailing separator, or nullopt.
    static std::optional<QString> instanceDirectory(const QString &configured);
    static QString gfix(const QString &instance);
    static QString gbak(const QString &instance);
    // nbackup, which takes and releases the database's backup lock; an
    // installation may lack it (before Firebird 2.0), so it is not required.
    static QString nbackup(const QString &instance);
    // Empty when the tool is there, else which one is missing and where
    // it was looked for, in the owner's words.
    static QString missing(const QString &tool);

    // This process's environment with the database account in the
    // variables every Firebird tool reads (ISC_USER, ISC_PASSWORD), not on
    // its command line: any user of the machine can read a process's
    // arguments, only its owner its environment.
    static QProcessEnvironment withAccount(const QString &user, const QString &password);
    // gfix exits with 0 also when it found damage; its summary says so,
    // counting errors (damage) apart from warnings (none).
    static bool validationFoundErrors(const QString &gfixOutput);

private:
    struct Candidate
    {
        QString directory;
        // Known to be a Firebird installation even without its tools.
        bool installed = false;
    };
    // In order of preference, each with a trailing separator.
    static QList<Candidate> candidates(const QString &configured);
    static QStringList placesOf(const QString &tool);
    static bool hasTools(const QString &instance);
};
