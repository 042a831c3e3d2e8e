// Uploads archives with UpdateFile to the stand-in service on loopback and
// compares the throughput with a plain TCP copy of the same bytes stored
// to disk, measured in the same run: one archive at each size given, then
// many shops uploading at the same moment. Reports the client's and the
// service's peak memory above their idle levels and checks that every
// archive was stored byte for byte. Prints figures, asserts nothing.
//
//   upload_bench [megabytes ...] [--shops COUNT MEGABYTES]
//   (default: 50 200 --shops 20 50)

#include "common/Exception.h"
#include "common/TQivSystem.h"

#include "settings/TAppInfo.h"

#include "service/ServiceAddress.h"
#include "service/TClientRuleClient.h"
#include "service/TUpdateRuleClient.h"
#include "service/UploadRecord.h"
#include "service/datasnap/DbxConnection.h"
#include "service/datasnap/StreamSource.h"

#include "ProcessMemory.h"
#include "RandomFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <barrier>
#include <cstdio>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// What to measure, in megabytes: sizes go one after another through oneArchive(), the other two
// fields describe the single run of manyShops().
struct Options
{
    QList<qint64> sizes{50, 200};
    int shops = 20;
    qint64 shopMegabytes = 50;
};

// Sizes and --shops may come in any order: "50 --shops 4 10 200" gives sizes 50 and 200, and 4
// shops with 10 MB each.
Options parse(const QStringList &arguments)
{
    Options options;
    QList<qint64> sizes;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // Looks two places ahead before either value is read, so both increments below stay within
        // the list.
        if (arguments[i] == u"--shops"_s && i + 2 < arguments.size()) {
            options.shops = arguments[++i].toInt();
            options.shopMegabytes = arguments[++i].toLongLong();
        } else {
            sizes.append(arguments[i].toLongLong());
        }
    }
    // Sizes that are given replace the default list as a whole; with --shops alone, 50 and 200
    // stay.
    if (!sizes.isEmpty())
        options.sizes = sizes;
    return options;
}

// Hashes the file through the device rather than loading it, which keeps large archives out of
// this process's memory. An unreadable file gives an empty array, which equals no real digest of
// 32 bytes.
QByteArray sha256Of(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result();
}

// The baseline: each file's bytes over a plain loopback TCP connection of
// its own to a sink that stores them in a file and flushes it to disk
// before it closes, as an upload must end; all files at the same moment.
double plainStoredCopySeconds(const QStringList &paths, const QString &storeIn)
{
    struct Pair
    {
        int listener;
        sockaddr_in address;
    };
    // Has its full size from the start and never grows, because the sender threads hold references
    // to its elements.
    std::vector<Pair> pairs(static_cast<std::size_t>(paths.size()));
    std::vector<std::thread> sinks;
    // Every listener is ready before the clock starts, so the time holds no setup of the receiving
    // side and no sender can be refused for coming early.
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        Pair &pair = pairs[i];
        pair.listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // Leaves the port at 0 for the system to choose; getsockname() stores the choice in the
        // pair, where the sender reads it.
        pair.address = {};
        pair.address.sin_family = AF_INET;
        pair.address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof pair.address;
        ::bind(pair.listener, reinterpret_cast<sockaddr *>(&pair.address), length);
        ::listen(pair.listener, 1);
        ::getsockname(pair.listener, reinterpret_cast<sockaddr *>(&pair.address), &length);
        const QString storeAs = QDir(storeIn).filePath(u"copy-"_s + QString::number(i));
        // Captures copies, as storeAs ends with this turn of the loop while the thread runs on.
        sinks.emplace_back([listener = pair.listener, storeAs] {
            const int socket = ::accept(listener, nullptr, nullptr);
            QFile stored(storeAs);
            stored.open(QIODevice::WriteOnly);
            std::vector<char> buffer(256 * 1024);
            ssize_t got = 0;
            while ((got = ::recv(socket, buffer.data(), buffer.size(), 0)) > 0)
                stored.write(buffer.data(), got);
            // flush() empties QFile's buffer into the system and fsync() carries it to the disk.
            // Without the second, the baseline would measure little more than a copy into memory.
            stored.flush();
            ::fsync(stored.handle());
            stored.close();
            // The copy goes as soon as it has been written in full, so repeated runs do not fill
            // the disk. The socket closes after that, which places the removal inside the measured
            // time.
            QFile::remove(storeAs);
            ::close(socket);
        });
    }

    QElapsedTimer elapsed;
    elapsed.start();
    std::vector<std::thread> senders;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // Holds its pair by reference and its path by value; the joins below end every sender
        // before pairs goes out of scope.
        senders.emplace_back([&pair = pairs[i], path = paths[static_cast<qsizetype>(i)]] {
            const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
            // Turns off the gathering of small segments, so the short end of a file is not held
            // back for an acknowledgement.
            const int on = 1;
            ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            ::connect(socket, reinterpret_cast<const sockaddr *>(&pair.address), sizeof pair.address);
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            QByteArray chunk;
            while (!(chunk = file.read(256 * 1024)).isEmpty()) {
                // A partial send() moves the start forward: if 100 000 of 262 144 bytes are
                // accepted, the next call offers the remaining 162 144.
                for (qsizetype sent = 0; sent < chunk.size();)
                    sent += ::send(socket, chunk.constData() + sent, static_cast<size_t>(chunk.size() - sent), 0);
            }
            ::shutdown(socket, SHUT_WR);
            char c = 0;
            ::recv(socket, &c, 1, 0); // the sink closes once it has stored everything
            ::close(socket);
        });
    }
    // A sender ends only when its sink has closed, so the time runs until the last file is on the
    // disk: it is that of the slowest pair, not a sum.
    for (std::thread &sender : senders)
        sender.join();
    const double seconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
    for (std::thread &sink : sinks)
        sink.join();
    for (const Pair &pair : pairs)
        ::close(pair.listener);
    return seconds;
}

class StandinService
{
public:
    explicit StandinService(QString data)
        : m_data(std::move(data))
    {
    }
    // Waits for the process to end. main() declares the temporary folder before the service, so
    // this runs first and the folder is not removed under a program still at work in it.
    ~StandinService()
    {
        m_process.terminate();
        m_process.waitForFinished();
    }

    // Returns once the helper process has finished, so the account is in place before main() goes
    // on to start().
    void addAccount(const QString &name) const
    {
        QProcess::execute(program(),
                          {u"--data"_s, m_data, u"--add-account"_s, name, u"secret"_s, u"--limit"_s, u"100000"_s,
                           u"--client-name"_s, name});
    }
    // Returns the port the service announces, or 0 if no matching line comes; each wait for output
    // lasts up to 30 s.
    quint16 start()
    {
        m_process.start(program(), {u"--data"_s, m_data, u"--listen"_s, u"127.0.0.1:0"_s});
        QByteArray line;
        while (!line.contains('\n') && m_process.waitForReadyRead(30000))
            line += m_process.readAllStandardOutput();
        static const QRegularExpression listening(u"listening on [^:]+:(\\d+),"_s);
        return static_cast<quint16>(listening.match(QString::fromUtf8(line)).captured(1).toUInt());
    }
    // Means something only between start() and the end of the process: without a running process
    // Qt returns 0, which ProcessMemory reads as this process.
    qint64 pid() const { return m_process.processId(); }
    QString storedPath(const QString &account, const QString &fileName) const
    {
        return m_data + u"/archives/"_s + account + u'/' + fileName;
    }
    // Takes each line of the listing for one upload, so two lines give 2 and empty output gives 0.
    int loggedUploads(const QString &account) const
    {
        QProcess list;
        list.start(program(), {u"--data"_s, m_data, u"--list-uploads"_s, account});
        list.waitForFinished();
        return static_cast<int>(list.readAllStandardOutput().count('\n'));
    }

private:
    static QString program() { return QStringLiteral(ZLKW_STANDIN_BINARY); }

    QString m_data;
    QProcess m_process;
};

// One shop: its own connection, signed in, ready to send its archive.
class Shop
{
public:
    // The parameters have been moved from by the time the settings are built, so everything after
    // the first two initialisers uses the members instead.
    Shop(quint16 port, QString account, QString archive)
        : m_account(std::move(account))
        , m_archive(std::move(archive))
        , m_settings(QDir::tempPath() + u"/zlkw-bench-"_s + m_account)
        , m_connection(ServiceAddress{u"127.0.0.1"_s, QString::number(port)}.connectionSettings(m_settings))
    {
        QString message;
        int status = 0;
        QDateTime date;
        // Signing in belongs to construction, so a Shop that exists has made this call and the
        // timed upload() does not include it. The account name is appended to the password before
        // PowerEncry.
        TClientRuleClient(&m_connection)
            .CheckUser(m_account, TQivSystem().PowerEncry(u"secret"_s + m_account, u"quilt"_s), m_account, message,
                       status, date);
    }

    // Packs the archive's path and the log details into a record and passes its stream to
    // UpdateFile, whose answer is the result. The stream's owner is held here until the call is
    // over.
    bool upload(const QString &fileName)
    {
        UploadRecord record;
        record.userName = m_account;
        record.archivePath = m_archive;
        record.fileName = fileName;
        record.uploadType = u"手动上传"_s;
        const auto stream = record.deltaStream();
        return TUpdateRuleClient(&m_connection).UpdateFile(*stream);
    }

private:
    // The order of these members matters: they are initialised as declared, the settings need the
    // account name and the connection needs the settings. Destruction goes the other way, so the
    // connection ends before the settings.
    QString m_account;
    QString m_archive;
    TAppInfo m_settings;
    DbxConnection m_connection;
};

double megabytesPerSecond(double megabytes, double seconds)
{
    return megabytes / seconds;
}

double seconds(const QElapsedTimer &elapsed)
{
    return static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
}

double mbOf(std::int64_t kb)
{
    return static_cast<double>(kb) / 1024.0;
}

// The best of Tries runs, for the baseline and the upload alike: the disk's
// flush times vary from run to run on shared machines.
constexpr int Tries = 3; // also the uploads an account may make in a day

// Measures one size with one account and one connection. Each attempt times the baseline and then
// the upload; the best time of each is kept, and the two may come from different attempts. The
// account's name must match the one main() adds.
void oneArchive(StandinService &service, quint16 port, const QString &work, qint64 megabytes)
{
    const QString account = u"single"_s + QString::number(megabytes);
    const QString archive = QDir(work).filePath(account + u".bin"_s);
    writeRandomFile(archive, megabytes * 1024 * 1024);
    const QByteArray digest = sha256Of(archive);
    Shop shop(port, account, archive);
    // Far above any real time, so the first attempt replaces it.
    double storedSeconds = 1e9;
    double uploadSeconds = 1e9;
    std::int64_t peakKb = 0;
    std::int64_t servicePeakKb = 0;
    std::int64_t idleKb = 0;
    std::int64_t serviceIdleKb = 0;
    // Both start as true, and a single failed attempt turns them to false for good.
    bool stored = true;
    bool equal = true;
    for (int attempt = 0; attempt < Tries; ++attempt) {
        storedSeconds = std::min(storedSeconds, plainStoredCopySeconds({archive}, work));
        // Stands after the baseline, whose buffers live in this process and would otherwise count
        // towards the client's peak.
        ProcessMemory::resetPeak();
        ProcessMemory::resetPeak(service.pid());
        // Read anew for each attempt, as memory may not fall back to its first level. The report
        // pairs the largest growth of all attempts with the idle level of the last.
        idleKb = ProcessMemory::residentKb();
        serviceIdleKb = ProcessMemory::residentKb(service.pid());
        // A name of its own for each attempt, such as single50-0.7z and single50-1.7z, so that
        // each stored file can be compared separately.
        const QString fileName = account + u'-' + QString::number(attempt) + u".7z"_s;
        QElapsedTimer elapsed;
        elapsed.start();
        // upload() stands first on purpose: the other way round, one failure would skip the later
        // uploads while their times were still taken.
        stored = shop.upload(fileName) && stored;
        uploadSeconds = std::min(uploadSeconds, seconds(elapsed));
        peakKb = std::max(peakKb, ProcessMemory::peakResidentKb() - idleKb);
        servicePeakKb = std::max(servicePeakKb, ProcessMemory::peakResidentKb(service.pid()) - serviceIdleKb);
        // Outside the timed part, since hashing reads the whole stored file. After a first
        // mismatch the later files are no longer hashed, as the answer is settled.
        equal = equal && digest == sha256Of(service.storedPath(account, fileName));
    }
    // Only now, because every attempt reads the archive again for both the baseline and the
    // upload.
    QFile::remove(archive);

    const double mb = static_cast<double>(megabytes);
    std::printf("\none archive of %lld MB (best of %d)\n", static_cast<long long>(megabytes), Tries);
    std::printf("  plain copy, stored          %.2f s  %.1f MB/s  (written and flushed to disk)\n", storedSeconds,
                megabytesPerSecond(mb, storedSeconds));
    std::printf("  UpdateFile to the stand-in  %.2f s  %.1f MB/s  (stored: %s, equal: %s)\n", uploadSeconds,
                megabytesPerSecond(mb, uploadSeconds), stored ? "yes" : "no", equal ? "yes" : "no");
    // 2 s for the plain copy and 4 s for the upload give 0.50: the upload runs at half the
    // baseline's speed and just meets the goal.
    std::printf("  throughput ratio            %.2f of the stored copy (goal: at least 0.5)\n",
                storedSeconds / uploadSeconds);
    std::printf("  service peak above idle     %.1f MB  (idle %.1f MB; goal: under 64 MB)\n", mbOf(servicePeakKb),
                mbOf(serviceIdleKb));
    std::printf("  client peak above idle      %.1f MB  (idle %.1f MB; goal: under 32 MB)\n", mbOf(peakKb),
                mbOf(idleKb));
}

// Times the plain copies of all archives together, then has one thread per shop sign in, wait and
// upload at a common signal. Afterwards it checks each archive by digest and by its number of log
// rows.
void manyShops(StandinService &service, quint16 port, const QString &work, int count, qint64 megabytes)
{
    QStringList accounts;
    QStringList archives;
    for (int i = 0; i < count; ++i) {
        accounts.append(u"shop"_s + QString::number(i + 1));
        archives.append(QDir(work).filePath(accounts.back() + u".bin"_s));
        writeRandomFile(archives.back(), megabytes * 1024 * 1024);
    }
    // Done before any shop thread exists, so baseline and uploads do not compete for the disk.
    const double storedSeconds = plainStoredCopySeconds(archives, work);

    // Both vectors have their full size before the threads start, and each thread touches only its
    // own index, so no lock is needed.
    std::vector<std::unique_ptr<Shop>> shops(static_cast<std::size_t>(count));
    // char and not bool: vector<bool> packs its elements as bits, and threads writing neighbouring
    // ones would change the same byte.
    std::vector<char> stored(static_cast<std::size_t>(count), 0);
    // One place more than there are shops, for the main thread: with 20 shops it takes 21 arrivals
    // to open either barrier.
    std::barrier start(count + 1);
    std::barrier signedIn(count + 1);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < count; ++i) {
        // i is captured by value because the loop goes on changing it; the rest is by reference
        // and outlives the threads, which are waited for below.
        threads.emplace_back(QThread::create([&, i] {
            const auto index = static_cast<std::size_t>(i);
            // The exception must not leave the thread before the two barriers. A shop that cannot
            // sign in still arrives at both, with its slot left null; otherwise the main thread
            // would wait for ever.
            try {
                shops[index] = std::make_unique<Shop>(port, accounts[i], archives[i]);
            } catch (const Exception &error) {
                std::printf("  %s could not sign in: %s\n", qPrintable(accounts[i]), qPrintable(error.message()));
            }
            signedIn.arrive_and_wait();
            start.arrive_and_wait();
            try {
                // A shop without a connection skips the upload and counts as not stored.
                stored[index] = shops[index] && shops[index]->upload(accounts[i] + u".7z"_s);
            } catch (const Exception &error) {
                std::printf("  %s failed: %s\n", qPrintable(accounts[i]), qPrintable(error.message()));
            }
            shops[index].reset(); // the connection belongs to this thread
        }));
        threads.back()->start();
    }
    // Opens once every shop has finished its attempt to sign in. The threads then stand at the
    // second barrier, so the service is quiet while its idle level is read, with the open
    // connections already included in it.
    signedIn.arrive_and_wait();
    ProcessMemory::resetPeak(service.pid());
    const std::int64_t serviceIdleKb = ProcessMemory::residentKb(service.pid());
    QElapsedTimer elapsed;
    // Started just before the barrier that lets the uploads go, so no thread can begin before the
    // clock.
    elapsed.start();
    start.arrive_and_wait();
    for (const auto &thread : threads)
        thread->wait();
    // The time to the end of the last thread, which includes closing its connection.
    const double uploadSeconds = seconds(elapsed);
    const std::int64_t servicePeakKb = ProcessMemory::peakResidentKb(service.pid()) - serviceIdleKb;

    int storedCount = 0;
    int equalCount = 0;
    int logged = 0;
    for (int i = 0; i < count; ++i) {
        storedCount += stored[static_cast<std::size_t>(i)] ? 1 : 0;
        // The comparison adds 1 or 0. It reads both files again in full, which is why it waits
        // until the timing is over.
        equalCount += sha256Of(archives[i]) == sha256Of(service.storedPath(accounts[i], accounts[i] + u".7z"_s));
        // Counts a shop only if the log has exactly one row for it; none or a second one leaves it
        // out.
        logged += service.loggedUploads(accounts[i]) == 1 ? 1 : 0;
        QFile::remove(archives[i]);
    }

    // The sum over all shops: 20 of 50 MB make 1000 MB, and 10 s for them would print 100 MB/s for
    // all together, not for each.
    const double mb = static_cast<double>(megabytes * count);
    std::printf("\n%d shops uploading %lld MB each at the same moment\n", count, static_cast<long long>(megabytes));
    std::printf("  plain copies, stored        %.2f s  %.1f MB/s in all\n", storedSeconds,
                megabytesPerSecond(mb, storedSeconds));
    std::printf("  UpdateFile to the stand-in  %.2f s  %.1f MB/s in all\n", uploadSeconds,
                megabytesPerSecond(mb, uploadSeconds));
    std::printf("  throughput ratio            %.2f of the stored copies\n", storedSeconds / uploadSeconds);
    std::printf("  stored %d, equal by SHA-256 %d, one log row %d, of %d\n", storedCount, equalCount, logged, count);
    std::printf("  service peak above idle     %.1f MB  (idle %.1f MB)\n", mbOf(servicePeakKb), mbOf(serviceIdleKb));
}

} // namespace

// Accounts are added first, then the service starts, then the single archives and the many shops
// run one after the other against the same process. Its idle level is therefore measured afresh
// for each.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // Writes out each line as it is finished even into a pipe or a file, where output would
    // otherwise be held back in blocks during a long run.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const Options options = parse(application.arguments());
    QTemporaryDir work;
    StandinService service(work.filePath(u"data"_s));
    // Builds the same names as oneArchive() and, in the next loop, manyShops(); a change to one
    // needs the same change in the other.
    for (const qint64 megabytes : options.sizes)
        service.addAccount(u"single"_s + QString::number(megabytes));
    for (int i = 0; i < options.shops; ++i)
        service.addAccount(u"shop"_s + QString::number(i + 1));
    const quint16 port = service.start();
    for (const qint64 megabytes : options.sizes)
        oneArchive(service, port, work.path(), megabytes);
    // "--shops 0 1" leaves this part out and measures the single archives only.
    if (options.shops > 0)
        manyShops(service, port, work.path(), options.shops, options.shopMegabytes);
    return 0;
}
