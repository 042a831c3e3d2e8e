#include "faults/ShopHost.h"

#include "common/TQivSystem.h"

#include "program/ServiceConfig.h"
#include "stores/ServiceDatabase.h"
#include "stores/UploadLog.h"

#include "support/FirebirdDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <signal.h>
#include <unistd.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Returns standard output as raw bytes, since extracted passes whole databases through it. A
// program that cannot start, runs beyond 120 seconds or exits with a non-zero code throws.
QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        throw std::runtime_error(program.toStdString() + " failed: " + process.readAllStandardError().toStdString());
    return process.readAllStandardOutput();
}

// isql-fb on the embedded engine, with the test's private lock directory
// that FirebirdDatabase::create set up.
QString isqlEmbedded(const QString &script, const QStringList &arguments)
{
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    // With -bail isql stops at the first failing statement and exits with an error, which the
    // check below turns into an exception.
    isql.start(u"isql-fb"_s, QStringList{u"-q"_s, u"-bail"_s} + arguments);
    isql.write(script.toUtf8());
    // Ends the script: without the end of input isql would go on waiting for statements.
    isql.closeWriteChannel();
    if (!isql.waitForFinished(120000) || isql.exitCode() != 0)
        throw std::runtime_error("isql-fb failed: " + isql.readAll().toStdString());
    return QString::fromUtf8(isql.readAll());
}

} // namespace

ShopHost::ShopHost(int rows)
{
    const QString tool = dir.filePath(u"zlkw-tool"_s);
    if (!QFile::copy(QStringLiteral(ZLKW_TOOL_BINARY), tool)
        || !QFile::copy(QStringLiteral(ZLKW_SYSTEM_7Z_LIBRARY), dir.filePath(u"7z.so"_s)))
        throw std::runtime_error("cannot install zlkw-tool and 7z.so (package p7zip-full)");
    FirebirdDatabase::create(databaseFile(), rows);
    dir.writeAnsi(u"System.ini"_s, u"[DataBase]\r\nFile=Data/SHOP.FDB\r\n"_s);
    service.addAccount(u"demo"_s, u"demo123"_s, u"50"_s, u"翎舟示范超市"_s);
    // The tests count the day's uploads: one day whatever the hour.
    service.keepToOneDay();
}

void ShopHost::configure(const QString &address, bool checkDataBase, const QString &extra) const
{
    // extra lands between the two section headers, so plain lines in it belong to [Server]. It
    // must end with a line break, or [GBAK] would be joined to its last line.
    dir.writeUtf8(u"zlkw.ini"_s,
                  u"[Server]\nServer="_s + address + u'\n' + extra + u"[GBAK]\nIsCheckDB="_s
                      + (checkDataBase ? u'1' : u'0') + u"\n[LOGIN]\nLoginName=demo\nLogoinPassword="_s
                      + TQivSystem().PowerEncry(u"demo123demo"_s, u"quilt"_s) + u'\n');
}

void ShopHost::startService(bool checkDataBase)
{
    // Started first, because the address written to the settings is asked of the running service.
    service.start();
    configure(service.address(), checkDataBase);
}

void ShopHost::setDatabaseAccount(const QString &user, const QString &password) const
{
    const TQivSystem cipher;
    // Replaces the whole file, so the database path from the constructor is written again.
    dir.writeAnsi(u"System.ini"_s,
                  u"[DataBase]\r\nFile=Data/SHOP.FDB\r\nUserName="_s + cipher.PowerEncry(user, u"quilt"_s)
                      + u"\r\nPassword="_s + cipher.PowerEncry(password, u"quilt"_s) + u"\r\n"_s);
}

void ShopHost::skipArchiveCheck() const
{
    QString settings = QString::fromUtf8(dir.read(u"zlkw.ini"_s));
    // Relies on the header exactly as configure writes it; if it is absent nothing changes. A
    // later configure drops the added line again.
    dir.writeUtf8(u"zlkw.ini"_s, settings.replace(u"[GBAK]\n"_s, u"[GBAK]\nCheckArchive=0\n"_s));
}

ToolRun ShopHost::restore(const QStringList &arguments) const
{
    QProcess tool;
    tool.start(dir.filePath(u"zlkw-tool"_s), QStringList{u"restore"_s} + arguments);
    if (!tool.waitForFinished(120'000))
        tool.kill();
    // After a kill this waits for the process to end, so that its exit status and output are
    // final. A run ended by a signal yields -1, which no exit code of the tool can equal.
    tool.waitForFinished();
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
            QString::fromUtf8(tool.readAllStandardOutput()), QString::fromUtf8(tool.readAllStandardError())};
}

QString ShopHost::storedArchive(const QString &name) const
{
    return service.dataDirectory() + u"/archives/demo/"_s + name;
}

ToolRun ShopHost::upload() const
{
    const auto tool = startUpload();
    // A job takes seconds; one that hangs is ended with the tools it runs.
    if (!tool->waitForFinished(60'000)) {
        signalGroup(*tool, SIGKILL);
        tool->waitForFinished();
    }
    return {tool->exitStatus() == QProcess::NormalExit ? tool->exitCode() : -1,
            QString::fromUtf8(tool->readAllStandardOutput()), QString::fromUtf8(tool->readAllStandardError())};
}

std::unique_ptr<QProcess> ShopHost::startUpload() const
{
    auto tool = std::make_unique<QProcess>();
    // Runs in the child before the tool starts. The new session makes the child leader of a
    // process group numbered like its own process id, which signalGroup needs to reach the
    // programs the tool starts.
    tool->setChildProcessModifier([] { ::setsid(); });
    tool->start(dir.filePath(u"zlkw-tool"_s), {u"upload"_s, u"--yes"_s});
    if (!tool->waitForStarted())
        throw std::runtime_error("zlkw-tool did not start");
    // The caller owns the process. Destroying it while it runs kills the tool itself, but not the
    // rest of its group.
    return tool;
}

// A negative id addresses the whole process group, so the process must come from startUpload. It
// must also still be running: processId is 0 after the end, and kill with 0 signals the caller's
// own group.
void ShopHost::signalGroup(const QProcess &process, int signal)
{
    ::kill(-static_cast<pid_t>(process.processId()), signal);
}

QStringList ShopHost::workFiles() const
{
    // Hidden files are included so that leftovers with a leading dot show up as well; sorting by
    // name gives a fixed order to compare with.
    return QDir(backupDirectory()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QStringList ShopHost::storedFiles() const
{
    return QDir(service.dataDirectory() + u"/archives/demo"_s).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

std::vector<UploadLogEntry> ShopHost::log() const
{
    ServiceDatabase database(ServiceConfig::load(service.dataDirectory()).databasePath());
    return UploadLog(database).entriesOf(u"demo"_s);
}

QByteArray ShopHost::extracted(const QString &archive) const
{
    // The switch -so sends the unpacked content to standard output, so nothing is written to disk
    // here.
    return run(u"7zz"_s, {u"e"_s, u"-so"_s, service.dataDirectory() + u"/archives/demo/"_s + archive});
}

QString ShopHost::uploadedRows(const QString &archive) const
{
    const QTemporaryDir restore;
    // The archive's name decides the path: a .gbk.7z holds a gbak backup that must first be
    // restored into a database, anything else is unpacked as the database itself.
    const bool backup = archive.endsWith(u".gbk.7z"_s);
    QFile file(restore.filePath(backup ? u"SHOP.gbk"_s : u"SHOP.FDB"_s));
    if (!file.open(QIODevice::WriteOnly) || file.write(extracted(archive)) < 0)
        throw std::runtime_error("cannot write the extracted archive");
    // Flushes the content to disk before another program opens the file.
    file.close();
    if (!backup)
        return FirebirdDatabase::dumpRows(file.fileName());
    run(u"gbak"_s, {u"-c"_s, file.fileName(), restore.filePath(u"RESTORED.FDB"_s)});
    return FirebirdDatabase::dumpRows(restore.filePath(u"RESTORED.FDB"_s));
}

QString ShopHost::restoredDatabase(const QString &archive, const QString &folder) const
{
    // The local result hides the function run within this method.
    const ToolRun run = restore({storedArchive(archive), u"--to"_s, folder});
    if (run.exitCode != 0)
        throw std::runtime_error("zlkw-tool restore failed: " + QString(run.out + run.err).toStdString());
    return QDir(folder).filePath(u"SHOP.FDB"_s);
}

void ShopHost::addSale(int id) const
{
    // A refused insert, such as one for a table that does not exist, surfaces as an exception from
    // isqlEmbedded.
    isqlEmbedded(u"INSERT INTO SALES VALUES (%1, '新到商品', 9.90);\nCOMMIT;\n"_s.arg(id), {databaseFile()});
}
