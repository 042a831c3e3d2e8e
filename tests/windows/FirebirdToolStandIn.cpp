// Stands in for Firebird's gfix.exe and gbak.exe, which cannot be had on
// this machine: built under both names, it appends its command line and
// whether the database account reached it to tool-calls.txt beside itself,
// and answers as the real tools do when all is well: gfix -v -full prints
// nothing and exits 0; gbak -backup ... SOURCE TARGET writes TARGET (here
// a copy of SOURCE) and prints its verbose lines.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void record(const QStringList &arguments)
{
    QFile calls(QCoreApplication::applicationDirPath() + u"/tool-calls.txt"_s);
    if (!calls.open(QIODevice::Append))
        return;
    const QString account = qEnvironmentVariable("ISC_USER") + u'/'
        + (qEnvironmentVariableIsEmpty("ISC_PASSWORD") ? u"no password"_s : u"password"_s);
    calls.write((QFileInfo(QCoreApplication::applicationFilePath()).baseName() + u' ' + arguments.join(u' ')
                 + u" [" + account + u"]\n")
                    .toUtf8());
}

int backup(const QStringList &arguments)
{
    if (arguments.size() < 2 || !arguments.contains(u"-backup"_s))
        return 1;
    const QString source = arguments.at(arguments.size() - 2);
    const QString target = arguments.last();
    QFile::remove(target);
    if (!QFile::copy(source, target)) {
        std::fputs("gbak: ERROR: cannot open the database\n", stdout);
        return 1;
    }
    std::fputs("gbak:readied database for backup\ngbak:closing file, committing, and finishing\n", stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    record(arguments);
    if (QFileInfo(application.applicationFilePath()).baseName().compare(u"gbak"_s, Qt::CaseInsensitive) == 0)
        return backup(arguments);
    return arguments.startsWith(u"-v"_s) ? 0 : 1;
}
