#pragma once

#include <QString>

// The entry that starts the program when the user's session starts (the
// Run key on Windows). Failures are ignored: the entry is a convenience,
// and the caller has nothing to tell the user about it.
class AutoStartEntry
{
public:
    // programName names the entry; programPath is what it starts.
    static void set(const QString &programName, const QString &programPath, bool enabled);
    static bool isSet(const QString &programName);
    static QString entryFile(const QString &programName);
};
