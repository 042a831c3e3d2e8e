#pragma once

#include <QString>

// Sections of the host system's System.ini that more than one accessor reads.
namespace SystemIniSection {

inline const QString DataBase = QStringLiteral("DataBase");

} // namespace SystemIniSection
