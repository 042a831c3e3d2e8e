#pragma once

#include <QString>

#include <optional>

// Finds the Firebird installation whose gfix and gbak the snapshot runs:
// the setting first, then on Linux $FIREBIRD, /opt/firebird/ (the official
// kits) and /usr/ (Debian's packages), on Windows the default instance
// that Firebird's installer records in the registry; each only when both
// tools are there.
class FirebirdTools
{
public:
    // The installation directory with a trailing separator, or nullopt.
    static std::optional<QString> instanceDirectory(const QString &configured);
    static QString gfix(const QString &instance);
    static QString gbak(const QString &instance);
};
