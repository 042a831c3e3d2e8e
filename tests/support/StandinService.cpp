#include "support/StandinService.h"

#include "support/ServiceClockOffset.h"

#include <QRegularExpression>

#include <stdexcept>

namespace {

const QString Program = QStringLiteral(ZLKW_STANDIN_BINARY);

} // namespace

StandinService::StandinService() = default;

StandinService::~StandinService()
{
    stop();
}

void StandinService::addAccount(const QString &name, const QString &password, const QString &limitMb,
                                const QString &clientName, const QString &expires)
{
    QStringList arguments{QStringLiteral("--data"),  m_data.path(), QStringLiteral("--add-account"), name,
                          QStringLiteral("--limit"), limitMb,       QStringLiteral("--client-name"), clientName};
    // Without a date the option is left out altogether, not passed empty.
    if (!expires.isEmpty())
        arguments << QStringLiteral("--expires") << expires;
    QProcess command;
    command.start(Program, arguments);
    // The password goes in over standard input, ended by a newline, and does not appear among the
    // arguments.
    command.write(password.toUtf8() + '\n');
    command.closeWriteChannel();
    if (!command.waitForFinished(30000) || command.exitCode() != 0)
        throw std::runtime_error("cannot add an account: " + command.readAllStandardError().toStdString());
}

void StandinService::start(bool http)
{
    // Error output goes straight to the test's own, which leaves standard output alone for the
    // lines parsed below.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QStringLiteral("--data"),
                          m_data.path(),
                          QStringLiteral("--listen"),
                          QStringLiteral("127.0.0.1:0"),
                          QStringLiteral("--clock-offset-file"),
                          clockOffsetFile()};
    // Port 0 here and above avoids clashes between tests that run side by side.
    if (http)
        arguments << QStringLiteral("--http") << QStringLiteral("127.0.0.1:0");
    m_process.start(Program, arguments);
    // "listening on HOST:PORT, storing in DIR", then "serving http on HOST:PORT"
    static const QRegularExpression listening(QStringLiteral("listening on [^:]+:(\\d+),"));
    static const QRegularExpression serving(QStringLiteral("serving http on [^:]+:(\\d+)"));
    QByteArray lines;
    // Output can arrive in pieces, so it is gathered until one full line is there, or two with
    // http. The wait also ends when the service exits or stays silent for 30 seconds.
    while (lines.count('\n') < (http ? 2 : 1) && m_process.waitForReadyRead(30000))
        lines += m_process.readAllStandardOutput();
    const QRegularExpressionMatch match = listening.match(QString::fromUtf8(lines));
    // What was printed up to then goes into the message.
    if (!match.hasMatch())
        throw std::runtime_error("the stand-in service did not start: " + lines.toStdString());
    m_port = static_cast<quint16>(match.captured(1).toUInt());
    // Read only when http was asked for; otherwise m_httpPort keeps its value.
    if (http)
        m_httpPort = static_cast<quint16>(serving.match(QString::fromUtf8(lines)).captured(1).toUInt());
}

void StandinService::stop()
{
    // Makes a repeated stop() harmless, such as the destructor's after a test has already called
    // it.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // Five seconds to end in order, then a kill as in kill().
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

void StandinService::kill()
{
    // Gives the service no chance to finish its work, unlike stop(), which asks first.
    m_process.kill();
    m_process.waitForFinished();
}

void StandinService::advanceClock(std::chrono::seconds by)
{
    m_clockOffset += by;
    ServiceClockOffset::write(clockOffsetFile(), m_clockOffset);
}

QDate StandinService::keepToOneDay()
{
    const ServiceClockOffset::Noon noon = ServiceClockOffset::today();
    m_clockOffset = noon.offset;
    ServiceClockOffset::write(clockOffsetFile(), m_clockOffset);
    return noon.day;
}
