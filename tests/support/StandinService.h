#pragma once

#include <QDate>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <chrono>

// The project's stand-in backup service, started as a process on a free
// port of 127.0.0.1 with its data in a temporary directory.
class StandinService
{
public:
    StandinService();
    ~StandinService();

    // Before start(): an account through the service's own command line.
    void addAccount(const QString &name, const QString &password, const QString &limitMb, const QString &clientName,
                    const QString &expires = {});
    // With http, the service also serves DIR/down/ over HTTP on a free port.
    void start(bool http = false);
    void stop();
    // Ends the service at once (SIGKILL), as a crash or a power cut would;
    // start() serves the same data directory again afterwards.
    void kill();

    quint16 port() const { return m_port; }
    QString httpBase() const { return QStringLiteral("http://127.0.0.1:") + QString::number(m_httpPort); }
    // Files the HTTP side serves as /down/<name>.
    QString downloadDirectory() const { return m_data.filePath(QStringLiteral("down")); }
    QString address() const { return QStringLiteral("127.0.0.1:") + QString::number(m_port); }
    QString dataDirectory() const { return m_data.path(); }

    // Moves the running service's clock on, as if that much time had
    // passed: the archives' names differ only by the service's second.
    void advanceClock(std::chrono::seconds by);
    // Puts the service's clock at noon of today, the day returned, for a
    // test that counts a day's uploads (ServiceClockOffset::today()).
    QDate keepToOneDay();

private:
    QString clockOffsetFile() const { return m_data.filePath(QStringLiteral("clock-offset")); }

    QTemporaryDir m_data;
    QProcess m_process;
    quint16 m_port = 0;
    quint16 m_httpPort = 0;
    std::chrono::seconds m_clockOffset{0};
};
