#include "backup/FirebirdTools.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

std::optional<QString> FirebirdTools::instanceDirectory(const QString &configured)
{
    const QList<Candidate> found = candidates(configured);
    for (const Candidate &candidate : found) {
        if (hasTools(candidate.directory))
            return candidate.directory;
    }
    for (const Candidate &candidate : found) {
        if (candidate.installed)
            return candidate.directory;
    }
    return std::nullopt;
}

bool FirebirdTools::hasTools(const QString &instance)
{
    return missing(gfix(instance)).isEmpty() && missing(gbak(instance)).isEmpty();
}

QString FirebirdTools::missing(const QString &tool)
{
    const QFileInfo file(tool);
    if (file.isFile() && file.isExecutable())
        return {};
    QStringList places = placesOf(tool);
    for (QString &place : places)
        place = QDir::toNativeSeparators(place);
    return u"找不到 Firebird 的工具 "_s + file.fileName() + u"（查找过："_s + places.join(u"、"_s)
        + u"），Firebird 可能安装时未带命令行工具"_s;
}

QProcessEnvironment FirebirdTools::withAccount(const QString &user, const QString &password)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"ISC_USER"_s, user);
    environment.insert(u"ISC_PASSWORD"_s, password);
    return environment;
}

// gfix's summary counts errors and warnings by kind ("Number of record
// level errors : 96", "Number of pointer page warnings : 1"). Warnings are
// the inconsistencies that lose no data and that validation itself mends:
// pointer-page bits that lag behind their data page, orphan pages or back
// versions. A database caught at any instant of its work (a copy under the
// backup lock too) may carry them; only errors are damage.
bool FirebirdTools::validationFoundErrors(const QString &gfixOutput)
{
    if (!gfixOutput.contains(u"Summary of validation errors"_s))
        return false;
    static const QRegularExpression counted(u"Number of [^\\n:]* (errors|warnings)\\s*:\\s*(\\d+)"_s);
    bool anyCounted = false;
    QRegularExpressionMatchIterator matches = counted.globalMatch(gfixOutput);
    while (matches.hasNext()) {
        const QRegularExpressionMatch line = matches.next();
        anyCounted = true;
        if (line.captured(1) == u"errors"_s && line.captured(2).toLongLong() > 0)
            return true;
    }
    // A summary we cannot read counts as damage.
    return !anyCounted;
}
