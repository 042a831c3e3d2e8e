/*
 * Starts the backup service as a child process, learns its ports from its output and inspects it
 * through /proc. The constructor prepares the data directory, the account and the clock file
 * before the start, then reads one line for each listener. The ports are valid only after that,
 * and the destructor stops a service that a test has left running.
 */
#include "standin/ServiceProcess.h"

#include "stores/Account.h"

#include "support/ServiceClockOffset.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString program()
{
    return QStringLiteral(ZLKW_BACKUP_SERVICE_BINARY);
}

} // namespace

ServiceProcess::ServiceProcess(const QString &serviceIni, Web web)
{
    if (!serviceIni.isEmpty())
        m_directory.writeUtf8(u"data/service.ini"_s, serviceIni);
    addAccount(QString::fromLatin1(AccountName), QString::fromLatin1(AccountPassword));
    const ServiceClockOffset::Noon noon = ServiceClockOffset::today();
    // Day and offset come from one reading, so day() agrees with the clock the service is given.
    m_day = noon.day;
    const QString clockOffset = m_directory.filePath(u"clock-offset"_s);
    ServiceClockOffset::write(clockOffset, noon.offset);
    // Port 0 asks the system for a free port; the real number is read back from the output below.
    QStringList arguments{u"--data"_s, dataPath(), u"--listen"_s, u"127.0.0.1:0"_s, u"--clock-offset-file"_s,
                          clockOffset};
    if (web == Web::On)
        arguments << u"--http"_s << u"127.0.0.1:0"_s;
    m_process.start(program(), arguments);
    // Fatal assertions cannot be used in a constructor, so a failed start is recorded and the port
    // ends up as 0.
    EXPECT_TRUE(m_process.waitForReadyRead(10000));
    const QString line = QString::fromUtf8(m_process.readLine());
    const QRegularExpressionMatch match = QRegularExpression(u"^listening on 127\\.0\\.0\\.1:(\\d+),"_s).match(line);
    EXPECT_TRUE(match.hasMatch()) << line.toStdString();
    m_port = static_cast<quint16>(match.captured(1).toUInt());
    if (web == Web::Off)
        return;
    // Both lines may have arrived in one read; waiting for more output then would only run into
    // the time-out.
    if (!m_process.canReadLine()) {
        EXPECT_TRUE(m_process.waitForReadyRead(10000));
    }
    const QString second = QString::fromUtf8(m_process.readLine());
    const QRegularExpressionMatch http = QRegularExpression(u"^serving http on 127\\.0\\.0\\.1:(\\d+)"_s).match(second);
    EXPECT_TRUE(http.hasMatch()) << second.toStdString();
    m_httpPort = static_cast<quint16>(http.captured(1).toUInt());
}

ServiceProcess::~ServiceProcess()
{
    if (m_process.state() != QProcess::NotRunning)
        stop();
}

void ServiceProcess::addAccount(const QString &name, const QString &password)
{
    QProcess add;
    add.start(
        program(),
        {u"--data"_s, dataPath(), u"--add-account"_s, name, u"--limit"_s, u"50"_s, u"--client-name"_s, u"张三超市"_s});
    // The password goes through standard input, and closing the channel marks its end.
    add.write(password.toUtf8() + '\n');
    add.closeWriteChannel();
    EXPECT_TRUE(add.waitForFinished(30000) && add.exitCode() == 0) << add.readAllStandardError().toStdString();
}

QString ServiceProcess::dataPath(const QString &name) const
{
    return m_directory.filePath(u"data/"_s + name);
}

QString ServiceProcess::cipherText(const QString &account, const QString &password)
{
    return Account::loginCipherText(account, password, u"quilt"_s);
}

std::int64_t ServiceProcess::peakResidentKiB() const
{
    // A line such as "VmHWM: 5120 kB" yields 5120; -1 means that the file or the field could not
    // be read.
    constexpr QByteArrayView field = "VmHWM:";
    QFile status(u"/proc/%1/status"_s.arg(m_process.processId()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').front().toLongLong();
    }
    return -1;
}

int ServiceProcess::openFilesUnder(const QString &directory) const
{
    // The closing slash keeps a sibling such as data2 from matching data.
    const QString prefix = QDir(directory).absolutePath() + u'/';
    const QDir descriptors(u"/proc/%1/fd"_s.arg(m_process.processId()));
    int open = 0;
    // System is included because QDir lists links with no existing target under it, as with files
    // already deleted.
    for (const QString &descriptor : descriptors.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        open += QFile::symLinkTarget(descriptors.filePath(descriptor)).startsWith(prefix) ? 1 : 0;
    return open;
}

QString ServiceProcess::stop()
{
    m_process.terminate();
    EXPECT_TRUE(m_process.waitForFinished(20000));
    // Requires the service to handle the termination request and exit normally; a death by signal
    // fails the test.
    EXPECT_EQ(m_process.exitCode(), 0);
    return QString::fromUtf8(m_process.readAllStandardError());
}
