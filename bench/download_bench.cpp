// Downloads a large file from the stand-in service's web side while many
// clients ask for it and then stop reading, as a slow or hostile client
// does. Reports the service's resident memory above its idle level: after
// one complete download (the baseline of this run), while the stalled
// downloads hang, at its peak, and once they have gone, each also as a
// share of the file's size. Prints figures, asserts nothing.
//
//   download_bench [megabytes] [stalled clients]   (default: 28 64)

#include "ProcessMemory.h"
#include "RandomFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<QTcpSocket> requestDownload(quint16 port)
{
    auto socket = std::make_unique<QTcpSocket>();
    // A small window, so that the system takes little of the file off the
    // service's hands before the client stalls.
    socket->setReadBufferSize(64 * 1024);
    socket->connectToHost(u"127.0.0.1"_s, port);
    socket->waitForConnected(10000);
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 16 * 1024);
    socket->write("GET /down/large.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    socket->waitForBytesWritten(10000);
    return socket;
}

qint64 downloadWhole(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(u"127.0.0.1"_s, port);
    socket.waitForConnected(10000);
    socket.write("GET /down/large.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    qint64 received = 0;
    while (socket.state() == QAbstractSocket::ConnectedState || socket.bytesAvailable() > 0) {
        socket.waitForReadyRead(1000);
        received += socket.readAll().size();
    }
    return received;
}

double megabytes(std::int64_t kilobytes)
{
    return static_cast<double>(kilobytes) / 1024.0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const qint64 fileMegabytes = arguments.size() > 1 ? arguments[1].toLongLong() : 28;
    const int stalledCount = arguments.size() > 2 ? arguments[2].toInt() : 64;

    QTemporaryDir directory;
    const QString data = directory.filePath(u"data"_s);
    QDir().mkpath(data + u"/down"_s);
    writeRandomFile(data + u"/down/large.bin"_s, fileMegabytes * 1024 * 1024);

    QProcess service;
    service.start(QStringLiteral(ZLKW_STANDIN_BINARY),
                  {u"--data"_s, data, u"--listen"_s, u"127.0.0.1:0"_s, u"--http"_s, u"127.0.0.1:0"_s});
    quint16 port = 0;
    QElapsedTimer starting;
    starting.start();
    while (port == 0 && starting.elapsed() < 20000) {
        if (!service.canReadLine())
            service.waitForReadyRead(1000);
        const QRegularExpressionMatch match = QRegularExpression(u"^serving http on 127\\.0\\.0\\.1:(\\d+)"_s)
                                                  .match(QString::fromUtf8(service.readLine()));
        if (match.hasMatch())
            port = static_cast<quint16>(match.captured(1).toUInt());
    }
    if (port == 0) {
        std::fprintf(stderr, "the service did not start: %s\n", service.readAllStandardError().constData());
        return 1;
    }
    const std::int64_t pid = service.processId();
    const std::int64_t idle = ProcessMemory::residentKb(pid);
    const std::int64_t fileKb = fileMegabytes * 1024;

    const qint64 received = downloadWhole(port);
    const std::int64_t afterOne = ProcessMemory::residentKb(pid) - idle;
    ProcessMemory::resetPeak(pid);

    std::vector<std::unique_ptr<QTcpSocket>> stalled;
    for (int i = 0; i < stalledCount; ++i)
        stalled.push_back(requestDownload(port));
    // Until the service has pushed into each connection what it will: at
    // least ten seconds, then until its memory stays put for two; but not
    // past 25 s, after which the service would put the stalled out.
    QElapsedTimer settling;
    settling.start();
    std::int64_t during = ProcessMemory::residentKb(pid) - idle;
    for (int steady = 0; (steady < 4 || settling.elapsed() < 10000) && settling.elapsed() < 25000;) {
        QThread::msleep(500);
        const std::int64_t now = ProcessMemory::residentKb(pid) - idle;
        steady = std::abs(now - during) < 1024 ? steady + 1 : 0;
        during = now;
    }
    const std::int64_t peak = ProcessMemory::peakResidentKb(pid) - idle;
    stalled.clear();
    QThread::msleep(3000);
    const std::int64_t after = ProcessMemory::residentKb(pid) - idle;

    std::printf("file %lld MB; service idle at %.1f MB resident\n", static_cast<long long>(fileMegabytes),
                megabytes(idle));
    std::printf("one whole download (%lld bytes): +%.1f MB (baseline)\n", static_cast<long long>(received),
                megabytes(afterOne));
    std::printf("%d stalled downloads: +%.1f MB while held (%.2f x the file, %.2f MB each, steady after %lld s), "
                "peak +%.1f MB\n",
                stalledCount, megabytes(during), static_cast<double>(during) / static_cast<double>(fileKb),
                megabytes(during) / stalledCount, static_cast<long long>(settling.elapsed() / 1000), megabytes(peak));
    std::printf("after they went: +%.1f MB (%.2f x the file)\n", megabytes(after),
                static_cast<double>(after) / static_cast<double>(fileKb));
    service.terminate();
    service.waitForFinished(20000);
    return 0;
}
