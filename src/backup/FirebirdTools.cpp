#include "FirebirdTools.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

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
    for (const QRegularExpressionMatch &line : counted.globalMatch(gfixOutput)) {
        anyCounted = true;
        if (line.captured(1) == u"errors"_s && line.captured(2).toLongLong() > 0)
            return true;
    }
    // A summary we cannot read counts as damage.
    return !anyCounted;
}
