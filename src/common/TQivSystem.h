#pragma once

#include <QString>

// The text face of the string cipher: texts become bytes in the system's
// ANSI code page, so that values written by the host system on Windows
// decipher to the same text here.
class TQivSystem
{
public:
    QString PowerEncry(const QString &AStr, const QString &AKey) const;
    QString PowerDecry(const QString &AStr, const QString &AKey) const;
};
