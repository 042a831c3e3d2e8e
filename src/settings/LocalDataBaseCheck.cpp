#include "settings/LocalDataBaseCheck.h"

#include "platform/HostPath.h"

LocalDataBaseCheck LocalDataBaseCheck::of(const QString &location, const QString &appPath)
{
    const qsizetype first = location.indexOf(QLatin1Char(':'));
    if (first < 0) {
        // Without a drive letter a path is relative to the program directory,
        // unless this system's absolute paths need no drive letter.
        if (HostPath::isRootedWithoutDrive(location))
            return {Verdict::Candidate, HostPath::toLocal(location)};
        return {Verdict::Candidate, appPath + HostPath::toLocal(location)};
    }
    if (location.indexOf(QLatin1Char(':'), first + 1) >= 0)
        return {Verdict::NotLocal, {}}; // a host in front of a drive path

    // A dotted prefix is an address, whose path is taken as it stands;
    // anything else before the colon is a drive letter, which names a
    // Windows drive that no path here can stand for.
    if (location.left(first).contains(QLatin1Char('.')))
        return {Verdict::Candidate, HostPath::toLocal(location.mid(first + 1))};
    return {Verdict::Candidate, location};
}
