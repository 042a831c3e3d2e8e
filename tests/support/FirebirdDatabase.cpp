/*
 * Creates, reads, checks and damages Firebird database files by running isql-fb and gfix as child
 * processes. Both tools get their lock directory from the environment of the test process, which
 * is set before either is started. Failures of isql-fb become exceptions, while gfix's findings
 * come back as text for the test to judge. Only the page damage is done on the file directly,
 * using the page size the database was created with.
 */
#include "support/FirebirdDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <stdexcept>

namespace {

// create() passes this to the engine and zeroLastDataPage() computes offsets with it, so the two
// stay in step.
constexpr int PageSize = 8192;
constexpr char DataPageType = 5;

void usePrivateLockDirectory()
{
    // A value already set wins; after the first call this returns at once.
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return;
    const QString lock
        = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/firebird");
    QDir().mkpath(lock);
    // Set in this process, so that child processes started later inherit it.
    qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
}

QString isql(const QString &script, const QStringList &arguments = {})
{
    usePrivateLockDirectory();
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // With -bail isql-fb stops at the first failing statement and exits with an error code, which
    // the check below turns into an exception.
    process.start(QStringLiteral("isql-fb"), QStringList{QStringLiteral("-q"), QStringLiteral("-bail")} + arguments);
    process.write(script.toUtf8());
    // isql-fb reads its script up to the end of input, so without this it would wait for more
    // until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        throw std::runtime_error("isql-fb failed: " + process.readAll().toStdString());
    return QString::fromUtf8(process.readAll());
}

} // namespace

namespace FirebirdDatabase {

void create(const QString &path, int rows)
{
    // CREATE DATABASE refuses a file that already exists.
    QFile::remove(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // IDs run from 0 to rows - 1, and the text varies in length so that rows differ in size. Row
    // 41 gets '商品-41-x', as MOD(41, 40) = 1, and the amount 51.25.
    isql(QStringLiteral(
             "SET SQL DIALECT 3;\n"
             "CREATE DATABASE '%1' USER 'SYSDBA' PAGE_SIZE %2 DEFAULT CHARACTER SET UTF8;\n"
             "CREATE TABLE SALES (ID INTEGER NOT NULL PRIMARY KEY, ITEM VARCHAR(60), AMOUNT NUMERIC(12,2));\n"
             "SET TERM ^;\n"
             "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN\n"
             "  WHILE (I < %3) DO BEGIN\n"
             "    INSERT INTO SALES VALUES (:I, '商品-' || :I || '-' || LPAD('', MOD(:I, 40), 'x'), :I * 1.25);\n"
             "    I = I + 1;\n"
             "  END\n"
             "END^\n"
             "SET TERM ;^\n"
             "COMMIT;\n")
             .arg(path)
             .arg(PageSize)
             .arg(rows));
}

QString dumpRows(const QString &path)
{
    return isql(QStringLiteral("SELECT ID, ITEM, AMOUNT FROM SALES ORDER BY ID;\n"), {path});
}

qint64 countRows(const QString &path)
{
    // The marker tells the number apart from the column heading that isql-fb prints around it.
    const QString output = isql(QStringLiteral("SELECT 'rows:' || COUNT(*) FROM SALES;\n"), {path});
    const qsizetype at = output.indexOf(QStringLiteral("rows:"));
    // Takes the rest of the marker's line: "rows:250" gives 250. Without a marker the result is
    // -1, which no real count can be.
    return at < 0 ? -1 : output.mid(at + 5).section(QLatin1Char('\n'), 0, 0).trimmed().toLongLong();
}

QString validation(const QString &path)
{
    usePrivateLockDirectory();
    QProcess gfix;
    gfix.setProcessChannelMode(QProcess::MergedChannels);
    gfix.start(QStringLiteral("gfix"), {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-n"), path});
    if (!gfix.waitForFinished(120000))
        throw std::runtime_error("gfix did not finish");
    const QString output = QString::fromUtf8(gfix.readAll());
    // A failing exit code is put in front of the text instead of thrown, so the result is not
    // empty even if gfix printed nothing.
    return gfix.exitCode() == 0 ? output : QStringLiteral("exit code %1: ").arg(gfix.exitCode()) + output;
}

void zeroLastDataPage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        throw std::runtime_error("cannot open the database");
    qint64 lastDataPage = -1;
    // Looks at the first byte of each page, which holds its type, and remembers the last match.
    // Page 2 starts at 2 * 8192 = 16384.
    for (qint64 page = 0; page * PageSize < file.size(); ++page) {
        file.seek(page * PageSize);
        char type = 0;
        if (file.getChar(&type) && type == DataPageType)
            lastDataPage = page;
    }
    if (lastDataPage < 0)
        throw std::runtime_error("no data page");
    file.seek(lastDataPage * PageSize);
    // Exactly one page is overwritten, so the file keeps its size and the other pages their
    // contents.
    file.write(QByteArray(PageSize, '\0'));
}

} // namespace FirebirdDatabase
