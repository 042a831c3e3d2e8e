/*
 * Runs 7zz as a child process and turns its exit code and output into results for the tests. Test,
 * List and Extract each choose the arguments and pass them to Run, which waits for the end and
 * hands back both streams. An exit code other than zero counts as failure, even a mere warning.
 */
#include "backup/sevenzip/SevenZipCli.h"

#include <QProcess>
#include <QProcessEnvironment>

using namespace Qt::StringLiterals;

int SevenZipCli::Run(const QStringList &aArguments, QByteArray &oOutput, QByteArray &oErrors)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TZ"_s, u"UTC"_s);
    environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    process.setProcessEnvironment(environment);
    process.start(u"/usr/bin/7zz"_s, aArguments);
    // Closing the input gives 7zz an end of file should it ask something; with the unlimited wait
    // below, a prompt would otherwise hang the test.
    process.closeWriteChannel();
    // A failed start or a crash gives -1 and leaves both output arrays as they were.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    oOutput = process.readAllStandardOutput();
    oErrors = process.readAllStandardError();
    return process.exitCode();
}

bool SevenZipCli::Test(const QString &aArchive, QString &oOutput)
{
    QByteArray output;
    QByteArray errors;
    const int exitCode = Run({u"t"_s, u"-bd"_s, aArchive}, output, errors);
    oOutput = QString::fromUtf8(output + errors);
    return exitCode == 0;
}

// The technical listing has the archive's own block first, then a line of
// dashes, then one block per entry separated by empty lines.
QList<SevenZipCli::Entry> SevenZipCli::List(const QString &aArchive)
{
    QByteArray output;
    QByteArray errors;
    if (Run({u"l"_s, u"-slt"_s, aArchive}, output, errors) != 0)
        return {};
    const QString text = QString::fromUtf8(output);
    const qsizetype dashes = text.indexOf(u"\n----------\n"_s);
    if (dashes < 0)
        return {};
    QList<Entry> entries;
    Entry entry;
    // The marker is 12 characters long, ten dashes between two line feeds, so the text starts at
    // the first entry.
    for (const QString &line : text.mid(dashes + 12).split(u'\n')) {
        const qsizetype separator = line.indexOf(u" ="_s);
        if (separator > 0) {
            // Splits at the first " =", so "Path = a = b" gives the key Path and the value "a =
            // b".
            entry.insert(line.left(separator), line.mid(separator + 3));
        } else if (line.isEmpty() && !entry.isEmpty()) {
            entries.append(entry);
            entry.clear();
        }
    }
    // The last block may end without an empty line after it.
    if (!entry.isEmpty())
        entries.append(entry);
    return entries;
}

QByteArray SevenZipCli::Extract(const QString &aArchive)
{
    QByteArray output;
    QByteArray errors;
    return Run({u"e"_s, u"-so"_s, aArchive}, output, errors) == 0 ? output : QByteArray();
}
