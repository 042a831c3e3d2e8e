// Sends one large archive with UpdateFile to the stand-in service on
// loopback and compares the throughput with a plain TCP copy of the same
// bytes, measured in the same run; reports the client's peak memory above
// its idle level. Prints figures, asserts nothing.
//
//   upload_bench [megabytes]   (default 200)

#include "DbxConnection.h"
#include "ProcessMemory.h"
#include "ServiceAddress.h"
#include "StreamSource.h"
#include "TAppInfo.h"
#include "TClientRuleClient.h"
#include "TQivSystem.h"
#include "TUpdateRuleClient.h"
#include "UploadRecord.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

const QString Standin = QStringLiteral(ZLKW_STANDIN_BINARY);

void writeRandomFile(const QString &path, qint64 size)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray block(1 << 20, '\0');
    for (qint64 written = 0; written < size; written += block.size()) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        file.write(block.constData(), std::min<qint64>(block.size(), size - written));
    }
}

// The baselines: the file's bytes over a plain loopback TCP connection to
// a sink that discards them, or that stores them in a file and flushes it
// to disk before it closes, as an upload must end.
double plainCopySeconds(const QString &path, const QString &storeAs)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr *>(&address), length);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    std::thread sink([listener, storeAs] {
        const int socket = ::accept(listener, nullptr, nullptr);
        QFile stored(storeAs);
        if (!storeAs.isEmpty())
            stored.open(QIODevice::WriteOnly);
        char buffer[256 * 1024];
        ssize_t got = 0;
        while ((got = ::recv(socket, buffer, sizeof buffer, 0)) > 0) {
            if (stored.isOpen())
                stored.write(buffer, got);
        }
        if (stored.isOpen()) {
            stored.flush();
            ::fsync(stored.handle());
            stored.close();
            QFile::remove(storeAs);
        }
        ::close(socket);
    });

    QElapsedTimer elapsed;
    elapsed.start();
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::connect(socket, reinterpret_cast<sockaddr *>(&address), length);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QByteArray chunk;
    while (!(chunk = file.read(256 * 1024)).isEmpty()) {
        for (qsizetype sent = 0; sent < chunk.size();)
            sent += ::send(socket, chunk.constData() + sent, static_cast<size_t>(chunk.size() - sent), 0);
    }
    ::shutdown(socket, SHUT_WR);
    char c = 0;
    ::recv(socket, &c, 1, 0); // the sink closes once it has read everything
    const double seconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
    ::close(socket);
    sink.join();
    ::close(listener);
    return seconds;
}

quint16 startStandin(QProcess &service, const QString &data)
{
    QProcess::execute(Standin,
                      {u"--data"_s, data, u"--add-account"_s, u"bench"_s, u"secret"_s, u"--limit"_s, u"100000"_s,
                       u"--client-name"_s, u"bench"_s});
    service.start(Standin, {u"--data"_s, data, u"--listen"_s, u"127.0.0.1:0"_s});
    QByteArray line;
    while (!line.contains('\n') && service.waitForReadyRead(30000))
        line += service.readAllStandardOutput();
    static const QRegularExpression listening(u"listening on [^:]+:(\\d+),"_s);
    return static_cast<quint16>(listening.match(QString::fromUtf8(line)).captured(1).toUInt());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200;
    QTemporaryDir work;
    const QString archive = work.filePath(u"archive.7z"_s);
    writeRandomFile(archive, megabytes * 1024 * 1024);

    QProcess service;
    const quint16 port = startStandin(service, work.filePath(u"data"_s));
    const TAppInfo settings(work.filePath(u"zlkw"_s));
    DbxConnection connection(ServiceAddress{u"127.0.0.1"_s, QString::number(port)}.connectionSettings(settings));
    QString message;
    int status = 0;
    QDateTime date;
    TClientRuleClient(&connection)
        .CheckUser(u"bench"_s, TQivSystem().PowerEncry(u"secretbench"_s, u"quilt"_s), u"bench"_s, message, status,
                   date);

    const double plainSeconds = plainCopySeconds(archive, {});
    const double storedSeconds = plainCopySeconds(archive, work.filePath(u"data/copy.bin"_s));

    UploadRecord record;
    record.userName = u"bench"_s;
    record.archivePath = archive;
    record.fileName = u"bench.7z"_s;
    record.uploadType = u"手动上传"_s;
    ProcessMemory::resetPeak();
    const std::int64_t idleKb = ProcessMemory::residentKb();
    QElapsedTimer elapsed;
    elapsed.start();
    const auto stream = record.deltaStream();
    const bool stored = TUpdateRuleClient(&connection).UpdateFile(*stream);
    const double uploadSeconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
    const std::int64_t peakKb = ProcessMemory::peakResidentKb();

    // For scale: what holding the archive in memory whole would cost.
    ProcessMemory::resetPeak();
    const std::int64_t beforeReadKb = ProcessMemory::residentKb();
    {
        QFile whole(archive);
        whole.open(QIODevice::ReadOnly);
        const QByteArray bytes = whole.readAll();
    }
    const std::int64_t wholeKb = ProcessMemory::peakResidentKb() - beforeReadKb;

    const double mb = static_cast<double>(megabytes);
    std::printf("archive                      %lld MB\n", static_cast<long long>(megabytes));
    std::printf("plain loopback TCP copy      %.2f s  %.1f MB/s  (received and dropped)\n", plainSeconds,
                mb / plainSeconds);
    std::printf("plain copy, stored           %.2f s  %.1f MB/s  (written and flushed to disk)\n", storedSeconds,
                mb / storedSeconds);
    std::printf("UpdateFile to the stand-in   %.2f s  %.1f MB/s  (stored: %s)\n", uploadSeconds, mb / uploadSeconds,
                stored ? "yes" : "no");
    std::printf("throughput ratio             %.2f of the stored copy (goal: at least 0.5), %.2f of the dropped one\n",
                storedSeconds / uploadSeconds, plainSeconds / uploadSeconds);
    std::printf("client peak above idle       %.1f MB  (idle %.1f MB; goal: under 32 MB)\n",
                static_cast<double>(peakKb - idleKb) / 1024.0, static_cast<double>(idleKb) / 1024.0);
    std::printf("reading the archive whole    %.1f MB above idle, for comparison\n",
                static_cast<double>(wholeKb) / 1024.0);
    service.terminate();
    service.waitForFinished();
    return 0;
}
