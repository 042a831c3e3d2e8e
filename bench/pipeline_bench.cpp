// The whole upload job (copy under the backup lock, gfix, gbak, 7z packing
// through the library, upload to the stand-in on loopback) against the
// same steps done by the standard tools in the same run (cp, gfix, gbak,
// 7zz, a plain TCP send to a sink that stores the bytes), the job once
// with the archive read back before the upload and once without; and what
// the backup lock adds to the copy. The database is held by a private
// Firebird server, as the shop's is. Prints figures, asserts nothing.
//
//   pipeline_bench [megabytes]   (default 200: the size of the database)

#include "common/TQivSystem.h"
#include "platform/AppMessageBox.h"
#include "platform/ProgramControl.h"

#include "settings/ProgramState.h"

#include "service/TClientRuleClient.h"
#include "service/TConnectionModule.h"

#include "backup/FirebirdTools.h"
#include "backup/LiveSnapshot.h"
#include "backup/SplitFileName.h"
#include "backup/UploadJob.h"
#include "backup/UploadJobView.h"
#include "backup/UploadState.h"
#include "backup/WorkFolder.h"

#include "ProcessMemory.h"
#include "support/FirebirdServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// QStringLiteral takes only a literal, so the build has to define both macros as quoted strings.
const QString Standin = QStringLiteral(ZLKW_STANDIN_BINARY);
const QString SevenZipLibrary = QStringLiteral(ZLKW_SYSTEM_7Z_LIBRARY);

// Takes whatever the job reports and drops it. pause() returns at once too, so a wait that the job
// asks of its view adds nothing to the measured time.
class QuietView final : public UploadJobView
{
public:
    void showJobPanel() override { }
    void stepProgress() override { }
    void fillProgress() override { }
    void setInfo(const QString &) override { }
    void setDescription(const QString &) override { }
    void balloon(const QString &) override { }
    void breathe() override { }
    void pause(int) override { }
    void setBusy(bool) override { }
    void reloadUploadLog() override { }
    void setHeadline(const std::optional<QString> &, const QString &) override { }
    void endJob() override { }
    void log(const QString &) override { }
};

// Stands in for a person: messages go to the output, a question is answered with yes and an input
// with a null string, so nothing here waits for a key.
class PrintedMessages final : public AppMessageBox
{
public:
    void information(const QString &text) override { std::printf("message: %s\n", qPrintable(text)); }
    bool question(const QString &, DefaultButton) override { return true; }
    QString input(const QString &, const QString &, const QString &) override { return {}; }
};

// Keeps the benchmark's process running whatever the job asks for: terminate() and restart() do
// nothing, and handOver() reports that no other instance took over.
class NoProgramControl final : public ProgramControl
{
public:
    int exec() override { return 0; }
    void terminate() override { }
    bool isTerminating() const override { return false; }
    void restart() override { }
    bool handOver(std::chrono::milliseconds) override { return false; }
};

double seconds(const QElapsedTimer &timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// Runs one tool to its end, however long that takes. An exit code other than 0 prints the tool's
// output and ends the whole benchmark, since the later steps need this one's result.
void runOrDie(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    // Puts standard output and error into one stream, so that the single readAll() on failure
    // shows both in their order.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // isql reads its script from standard input up to the end of it. Without the close it would
    // wait for more, and the unlimited wait below would never return.
    if (!input.isEmpty()) {
        process.write(input);
        process.closeWriteChannel();
    }
    process.waitForFinished(-1);
    if (process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAll().constData());
        std::exit(1);
    }
}

// Rows of about 430 bytes of file each (research: a UUID-filled order row).
void createDatabase(const QString &path, qint64 megabytes)
{
    // For 200 MB: 200 * 1024 * 1024 / 430 = 487 709 rows. The index and the page overhead make the
    // size of the file an approximation.
    const qint64 rows = megabytes * 1024 * 1024 / 430;
    // With -bail isql stops at the first failing statement and exits with an error code, which
    // runOrDie turns into the end of the run. No database is named on the command line, as the
    // script creates it.
    runOrDie(u"isql-fb"_s, {u"-q"_s, u"-bail"_s},
             u"SET SQL DIALECT 3;\nCREATE DATABASE '%1' USER 'SYSDBA' PAGE_SIZE 8192;\n"
             u"CREATE TABLE ORDERS (ID BIGINT NOT NULL PRIMARY KEY, AMOUNT NUMERIC(12,2), NOTE VARCHAR(400));\n"
             u"CREATE INDEX ORDERS_AMOUNT ON ORDERS (AMOUNT);\nCOMMIT;\n"_s.arg(path)
                 .toUtf8());
    // Each batch is an isql run and a transaction of its own. 487 709 rows take ten: nine of 50
    // 000 and a last one from 450 000 up to, but not including, 487 709.
    const qint64 batch = 50'000;
    for (qint64 first = 0; first < rows; first += batch) {
        // The terminator is changed to ^ because the block holds semicolons of its own, at which
        // isql would otherwise cut it. Eight UUIDs of 36 characters make a NOTE of 288, within its
        // 400; being random, they leave the packer little to gain from repeats.
        runOrDie(u"isql-fb"_s, {u"-q"_s, u"-bail"_s, path},
                 u"SET TERM ^;\nEXECUTE BLOCK AS DECLARE I BIGINT = %1; BEGIN WHILE (I < %2) DO BEGIN\n"
                 u"INSERT INTO ORDERS VALUES (:I, MOD(:I, 10007) * 1.25, UUID_TO_CHAR(GEN_UUID()) || "
                 u"UUID_TO_CHAR(GEN_UUID()) || "
                 u"UUID_TO_CHAR(GEN_UUID()) || UUID_TO_CHAR(GEN_UUID()) || UUID_TO_CHAR(GEN_UUID()) || "
                 u"UUID_TO_CHAR(GEN_UUID()) || UUID_TO_CHAR(GEN_UUID()) || UUID_TO_CHAR(GEN_UUID()));\n"
                 u"I = I + 1; END END^\nSET TERM ;^\nCOMMIT;\n"_s.arg(first)
                     .arg(std::min(rows, first + batch))
                     .toUtf8());
    }
}

// A plain TCP send of a file to a sink that writes it and flushes it to disk.
double plainSendSeconds(const QString &path, const QString &storeAs)
{
    // The listener is ready before the sink's thread starts and before the client connects, so a
    // connection made ahead of accept() waits in the queue and is not refused.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0 here, which lets the system choose a free one. getsockname() then writes
    // the chosen port back into address, where connect() finds it.
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr *>(&address), length);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    // The sink takes one connection and stores until recv() returns 0, which is what the sender's
    // shutdown of its writing side brings about.
    std::thread sink([listener, storeAs] {
        const int socket = ::accept(listener, nullptr, nullptr);
        QFile stored(storeAs);
        stored.open(QIODevice::WriteOnly);
        char buffer[256 * 1024];
        ssize_t got = 0;
        while ((got = ::recv(socket, buffer, sizeof buffer, 0)) > 0)
            stored.write(buffer, got);
        // Two stages: flush() hands QFile's buffer to the system, fsync() has the system put it on
        // the disk. The socket closes only afterwards, as the sender takes that close for the
        // confirmation.
        stored.flush();
        ::fsync(stored.handle());
        ::close(socket);
    });
    QElapsedTimer elapsed;
    elapsed.start();
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(socket, reinterpret_cast<sockaddr *>(&address), length);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QByteArray chunk;
    while (!(chunk = file.read(256 * 1024)).isEmpty()) {
        // send() may accept only part of what it is offered, so the rest is offered again from
        // where it stopped.
        for (qsizetype sent = 0; sent < chunk.size();)
            sent += ::send(socket, chunk.constData() + sent, static_cast<size_t>(chunk.size() - sent), 0);
    }
    ::shutdown(socket, SHUT_WR);
    // The sink sends nothing, so this recv() blocks until the sink closes its end. That brings the
    // flush to disk into the measured time; without it the clock would stop with data still on its
    // way.
    char c = 0;
    ::recv(socket, &c, 1, 0);
    const double result = seconds(elapsed);
    ::close(socket);
    sink.join();
    ::close(listener);
    return result;
}

// Creates the account in the data folder with a first, short run, then starts the service on that
// folder. Returns the port it announces, or 0 if no such line arrives.
quint16 startStandin(QProcess &service, const QString &data)
{
    QProcess::execute(Standin,
                      {u"--data"_s, data, u"--add-account"_s, u"bench"_s, u"secret"_s, u"--limit"_s, u"100000"_s,
                       u"--client-name"_s, u"bench"_s});
    service.start(Standin, {u"--data"_s, data, u"--listen"_s, u"127.0.0.1:0"_s});
    QByteArray line;
    // Output may come in pieces, so it is gathered until a line is complete; each wait may last 30
    // s.
    while (!line.contains('\n') && service.waitForReadyRead(30000))
        line += service.readAllStandardOutput();
    static const QRegularExpression listening(u"listening on [^:]+:(\\d+),"_s);
    return static_cast<quint16>(listening.match(QString::fromUtf8(line)).captured(1).toUInt());
}

// Seconds for each step. packPeakKb is a memory figure and stays out of total().
struct Tools
{
    double copy = 0, gfix = 0, gbak = 0, pack = 0, send = 0;
    double total() const { return copy + gfix + gbak + pack + send; }
    long packPeakKb = 0;
};

// A chain in which each tool works on the result of the one before: the copy is validated and
// backed up, the backup packed, the archive sent. gfix and gbak get the copy's path, not that of
// the database which the server holds.
Tools runTools(const QString &database, const QString &work, const QString &firebird)
{
    Tools tools;
    const QString copy = work + u"/copy.fdb"_s;
    const QString gbk = work + u"/copy.gbk"_s;
    const QString archive = work + u"/copy.7z"_s;
    QElapsedTimer step;
    step.start();
    runOrDie(u"cp"_s, {database, copy});
    tools.copy = seconds(step);
    step.restart();
    runOrDie(FirebirdTools::gfix(firebird), {u"-v"_s, u"-full"_s, copy});
    tools.gfix = seconds(step);
    step.restart();
    runOrDie(FirebirdTools::gbak(firebird),
             {u"-backup"_s, u"-v"_s, u"-t"_s, u"-user"_s, u"SYSDBA"_s, u"-password"_s, u"masterkey"_s, u"-ignore"_s,
              copy, gbk});
    tools.gbak = seconds(step);
    step.restart();
    runOrDie(u"7zz"_s, {u"a"_s, u"-t7z"_s, u"-m0=LZMA"_s, u"-mx5"_s, archive, gbk});
    tools.pack = seconds(step);
    // Counts only children that have ended and been waited for, as runOrDie did with 7zz; the
    // service still runs and is left out. ru_maxrss is the largest single child, not a sum, and on
    // Linux is in kilobytes.
    rusage children{};
    ::getrusage(RUSAGE_CHILDREN, &children);
    tools.packPeakKb = children.ru_maxrss; // the largest child so far: 7zz
    tools.send = plainSendSeconds(archive, work + u"/stored.7z"_s);
    // Gives back the space of all four files before the job makes its own copies in the same
    // temporary folder.
    for (const QString &file : {copy, gbk, archive, QString(work + u"/stored.7z"_s)})
        QFile::remove(file);
    return tools;
}

// The best of three of each: the plain copy, and the copy under the lock
// with its release and fix-up (three runs of nbackup).
struct CopyCost
{
    // Start values far above any real time, so that the first round's std::min replaces them.
    double plain = 1e9;
    double locked = 1e9;
};

// Plain and locked copies take turns within a round, so a slow spell of the disk is likely to
// strike both. Taking the lowest of three leaves out rounds that other work held up.
CopyCost copyCost(const QString &shop, const QString &database, const FirebirdServer &server, const QString &firebird)
{
    const WorkFolder folder(shop + u"BackUp/"_s, database);
    LiveSnapshot snapshot(folder, database,
                          {FirebirdTools::nbackup(firebird), server.name(), FirebirdServer::accountEnvironment()},
                          shop + u"BackUp/BackupLock.txt"_s);
    const QString target = shop + u"BackUp/cost.copy"_s;
    CopyCost cost;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer elapsed;
        elapsed.start();
        folder.copyDatabase(target);
        cost.plain = std::min(cost.plain, seconds(elapsed));
        elapsed.restart();
        // take() is timed as a whole, so locked holds the copying as well; the lock's own cost is
        // the difference from plain.
        snapshot.take(target);
        cost.locked = std::min(cost.locked, seconds(elapsed));
    }
    QFile::remove(target);
    return cost;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200;
    QTemporaryDir work;
    // Child processes inherit the environment, so this has to be set before the first Firebird
    // tool runs. It gives this run a lock folder apart from that of a Firebird installed on the
    // machine.
    qputenv("FIREBIRD_LOCK", QFile::encodeName(work.filePath(u"lock"_s)));
    QDir().mkpath(work.filePath(u"lock"_s));
    const QString shop = work.filePath(u"shop/"_s);
    QDir().mkpath(shop + u"Data"_s);
    const QString database = shop + u"Data/SHOP.FDB"_s;
    std::printf("generating a database of about %lld MB ...\n", static_cast<long long>(megabytes));
    std::fflush(stdout);
    createDatabase(database, megabytes);
    // Falls back to /usr/ when no instance directory is found; the three tool paths further down
    // are built from the same value.
    const QString firebird = FirebirdTools::instanceDirectory({}).value_or(u"/usr/"_s);
    QFile::copy(SevenZipLibrary, shop + u"7z.so"_s);
    // The shop's server holds the database: an attachment stays open.
    const FirebirdServer server;
    // isql gets no script and its input stays open, so it sits waiting with the database attached.
    // That lasts until closeWriteChannel() near the end, through the tools, both jobs and the
    // timing of the copies.
    QProcess session;
    session.setProcessEnvironment(FirebirdServer::accountEnvironment());
    session.start(u"isql-fb"_s, {u"-q"_s, server.connection(database)});
    session.waitForStarted();

    QProcess service;
    const quint16 port = startStandin(service, work.filePath(u"service"_s));
    std::printf("running the tools ...\n");
    std::fflush(stdout);
    // Has to come before the jobs: the memory reading in runTools covers all earlier children, so
    // any that a job starts would otherwise count as well.
    const Tools tools = runTools(database, work.path(), firebird);

    PrintedMessages messages;
    NoProgramControl program;
    QuietView view;
    ProgramState programState;
    programState.AppPath = shop;
    programState.LocalDataBaseFile = database;
    UploadState state;
    state.LoginName = u"bench"_s;
    state.IsCheckDataBase = true;
    state.BackDir = shop + u"BackUp/"_s;
    // The folder serves the jobs and later copyCost(), which puts its target and its lock note
    // there.
    QDir().mkpath(state.BackDir);
    state.objectNames = SplitFileName(database);
    state.Gfix = FirebirdTools::gfix(firebird);
    state.Gbak = FirebirdTools::gbak(firebird);
    state.Nbackup = FirebirdTools::nbackup(firebird);
    // One job's result: its time, whether RunUpload reported success, and how far this process
    // grew above its resident size just before the job.
    struct Run
    {
        double seconds = 0;
        bool stored = false;
        std::int64_t peakKb = 0;
    };
    // The same job with the archive read back before the upload, and without.
    const auto runJob = [&](bool checkArchive) {
        std::printf("running the upload job (%s the archive check) ...\n", checkArchive ? "with" : "without");
        std::fflush(stdout);
        // WriteOnly empties the file first, so nothing of the previous run's settings remains.
        QFile settings(shop + u"zlkw.ini"_s);
        settings.open(QIODevice::WriteOnly);
        settings.write(u"[Server]\nServer=127.0.0.1:%1\n[GBAK]\nIsCheckDB=1\nCheckArchive=%2\n"
                       u"[Firebird]\nServer=%3\nDefaultPassword=%4\n"_s.arg(port)
                           .arg(checkArchive ? 1 : 0)
                           .arg(server.name(), QString::fromLatin1(FirebirdServer::Password))
                           .toUtf8());
        // Brings the buffered text into the file before the connection and the job are made, which
        // are both given this path without its .ini ending.
        settings.close();
        TConnectionModule connection(messages, shop + u"zlkw"_s);
        connection.ReConnectDataBase();
        QString message;
        QDateTime date;
        // The password goes in with the account name appended to it and passed through PowerEncry.
        // The sign-in's status lands in programState, which the job receives below.
        TClientRuleClient(connection.ServiceConnection())
            .CheckUser(u"bench"_s, TQivSystem().PowerEncry(u"secretbench"_s, u"quilt"_s), u"bench"_s, message,
                       programState.SignInStatus, date);
        // Comes after the sign-in, so that connecting is not charged to the job. Without a pid
        // both calls concern this process: packing through the library counts, a tool run as a
        // child does not.
        ProcessMemory::resetPeak();
        const std::int64_t idleKb = ProcessMemory::residentKb();
        QElapsedTimer elapsed;
        elapsed.start();
        Run run;
        run.stored = UploadJob({state, view, messages, program, connection, programState, shop + u"zlkw"_s})
                         .RunUpload(UploadJob::ManualType);
        run.seconds = seconds(elapsed);
        run.peakKb = ProcessMemory::peakResidentKb() - idleKb;
        return run;
    };
    const Run unchecked = runJob(false);
    const Run checked = runJob(true);
    std::printf("timing the copy with and without the lock ...\n");
    const CopyCost copy = copyCost(shop, database, server, firebird);
    // The end of its input makes isql quit and so give up its attachment.
    session.closeWriteChannel();
    session.waitForFinished();

    std::printf("\ndatabase                       %.1f MB\n",
                static_cast<double>(QFileInfo(database).size()) / (1024.0 * 1024.0));
    std::printf("tools: cp %.1f s, gfix %.1f s, gbak %.1f s, 7zz %.1f s, TCP send %.1f s\n", tools.copy, tools.gfix,
                tools.gbak, tools.pack, tools.send);
    std::printf("tools total                    %.1f s\n", tools.total());
    std::printf("upload job, archive checked    %.1f s  (stored: %s; includes its fixed 1 s pause)\n", checked.seconds,
                checked.stored ? "yes" : "no");
    std::printf("upload job, unchecked          %.1f s  (stored: %s)\n", unchecked.seconds,
                unchecked.stored ? "yes" : "no");
    // A checked job of 42 s against an unchecked one of 40 s gives 42 / 40 = 1.05, just within the
    // goal.
    std::printf("the check's cost               %.3f  (checked / unchecked; goal: at most 1.05)\n",
                checked.seconds / unchecked.seconds);
    std::printf("ratio                          %.3f  (checked job / tools; goal: at most 1.10)\n",
                checked.seconds / tools.total());
    // A difference of two best times, so with a very small cost the noise of the disk can push it
    // to zero or below.
    std::printf("the backup lock's cost         %.3f s a job (copy %.3f s, under the lock %.3f s)\n",
                copy.locked - copy.plain, copy.plain, copy.locked);
    // 0.4 s of lock in a checked job of 40 s is 100 * 0.4 / 40 = 1 %.
    std::printf("                               %.2f %% of the checked job  (goal: under 2 %%)\n",
                100.0 * (copy.locked - copy.plain) / checked.seconds);
    // The two figures have different bases: the job's is its growth over the idle level, 7zz's the
    // whole resident size of its process.
    std::printf("peak memory: job %.1f MB above idle, 7zz %.1f MB  (goal: within 50 MB of 7zz)\n",
                static_cast<double>(checked.peakKb) / 1024.0, static_cast<double>(tools.packPeakKb) / 1024.0);
    service.terminate();
    service.waitForFinished();
    return 0;
}
