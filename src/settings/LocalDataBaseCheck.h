#pragma once

#include <QString>

// Decides from the resolved location text whether the host database is a
// file on this machine, and which file to look for.
struct LocalDataBaseCheck
{
    enum class Verdict { NotLocal, Candidate };

    Verdict verdict;
    QString candidate;

    static LocalDataBaseCheck of(const QString &location, const QString &appPath);
};
