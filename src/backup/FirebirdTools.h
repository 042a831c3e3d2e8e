#pragma once

#include <QString>

#include <optional>

// Finds the Firebird installation whose gfix and gbak the snapshot runs:
// the setting, then $FIREBIRD, then /opt/firebird/ (the official kits),
// then /usr/ (Debian's packages), each only when bin/gfix and bin/gbak
// are there and executable.
class FirebirdTools
{
public:
    // The installation directory with a trailing separator, or nullopt.
    static std::optional<QString> instanceDirectory(const QString &configured);
    static QString gfix(const QString &instance);
    static QString gbak(const QString &instance);
};
