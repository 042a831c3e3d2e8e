#pragma once

#include "support/HostDirectory.h"

#include <QDate>
#include <QProcess>
#include <QString>

#include <cstdint>

// The real zlkw-backup-service in a child process, on a free port of
// 127.0.0.1, with a data directory of its own and one account, shop01
// (password secret, limit 50 MB): what a test measures is the program a
// shop would run, memory and all. Its clock stands at noon of the day it
// starts (ServiceClockOffset), so that a test's uploads all fall on one
// day, day().
class ServiceProcess
{
public:
    enum class Web {
        Off,
        // Also serves the web side (--http) on a free port of 127.0.0.1.
        On,
    };

    // serviceIni is written to the data directory's service.ini first.
    explicit ServiceProcess(const QString &serviceIni = {}, Web web = Web::Off);
    ~ServiceProcess();

    // Another account (limit 50 MB) beside shop01, as support staff add it.
    void addAccount(const QString &name, const QString &password);

    quint16 port() const { return m_port; }
    // The service's day.
    QDate day() const { return m_day; }
    // The web side's port; 0 without it.
    quint16 httpPort() const { return m_httpPort; }
    QString dataPath(const QString &name = {}) const;
    // The login's cipher text as the client sends it to CheckUser.
    static QString cipherText(const QString &account, const QString &password);

    // AddressSanitizer keeps freed memory in quarantine, so a sanitized
    // service's peak tells nothing of what it holds.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool MemoryTells = false;
#elif defined(__has_feature)
    static constexpr bool MemoryTells = !__has_feature(address_sanitizer);
#else
    static constexpr bool MemoryTells = true;
#endif
    // From /proc: the peak of the resident set so far, in KiB.
    std::int64_t peakResidentKiB() const;
    // From /proc: how many files the service holds open under the
    // directory, unnamed temporary files among them.
    int openFilesUnder(const QString &directory) const;
    // Ends the service and returns what it wrote on standard error.
    QString stop();

    static constexpr const char *AccountName = "shop01";
    static constexpr const char *AccountPassword = "secret";

private:
    HostDirectory m_directory;
    QProcess m_process;
    quint16 m_port = 0;
    quint16 m_httpPort = 0;
    QDate m_day;
};
