#pragma once

#include "settings/ToolDeadline.h"

#include <QCoreApplication>
#include <QString>

#include <chrono>
#include <cstdint>

// The client's own settings: zlkw.ini, three keys of the host's System.ini
// and the reminder file SMSSetup.ini, all next to the program. Every
// property access opens its file, reads or writes one key and closes it
// again; nothing is cached, so a value saved anywhere is seen by the next
// read everywhere. Writes throw Exception with the platform's text.
class TAppInfo
{
public:
    explicit TAppInfo(const QString &programFile = QCoreApplication::applicationFilePath());

    const QString &AppPath() const { return FAppPath; }
    const QString &AppName() const { return FAppName; }
    QString SystemFile() const;
    QString ClientFile() const;

    QString GbakTime() const;
    void setGbakTime(const QString &value) const;
    bool IsAutoStart() const;
    void setIsAutoStart(bool value) const;
    bool IsCheckDB() const;
    void setIsCheckDB(bool value) const;
    // Whether a new archive is read back and decoded before it is uploaded.
    bool CheckArchive() const;
    QString LoginName() const;
    void setLoginName(const QString &value) const;
    // Cipher text of the password followed by the login name, kept as stored.
    // The spelling is also the INI key's, which stored files rely on.
    QString LogoinPassword() const;
    void setLogoinPassword(const QString &value) const;

    QString DataBaseConnectionType() const;
    QString LifeCycle() const;
    QString DefaultSavePath() const;

    QString AWokeMsg() const;
    void setAWokeMsg(const QString &value) const;
    QString AWokeLastSendDate() const;
    void setAWokeLastSendDate(const QString &value) const;
    QString AWokeSendTime() const;
    void setAWokeSendTime(const QString &value) const;

    // The backup service's address, "host:port"; the built-in default
    // when the [Server] key is missing, empty when it is empty.
    QString ServerAddress() const;
    std::chrono::milliseconds ServerConnectTimeout() const;
    std::chrono::milliseconds ServerReadTimeout() const;
    // How long one request to the service may take in all, and the most
    // bytes its reply may have.
    std::chrono::milliseconds ServerRequestDeadline() const;
    std::int64_t ServerMaxReplyBytes() const;
    // The vendor's web site, "host:port", that the network probe tries
    // before each sign-in; empty means the backup service's own address.
    QString VendorWebSite() const;
    // The host part of the vendor's web site (of the service's address
    // when none is set): what the network message asks the user to open.
    QString VendorHostName() const;
    std::chrono::milliseconds NetworkProbeTimeout() const;
    // How long the vendor's address service may stay silent.
    std::chrono::milliseconds AddressServiceTimeout() const;
    // How long a look-up the program waits for (the address service, the
    // update information) may take in all.
    std::chrono::milliseconds LookupDeadline() const;

    // The transfer database's client: the Qt SQL driver (QODBC; QSQLITE
    // opens the database name as an SQLite file), the ODBC driver's name
    // or library path (empty: the best this machine has, OdbcDriverChoice),
    // FreeTDS's TDS protocol version, the login time-out and the
    // time-out of one statement.
    QString TransferDriver() const;
    QString TransferOdbcDriver() const;
    QString TransferTdsVersion() const;
    std::chrono::milliseconds TransferLoginTimeout() const;
    std::chrono::milliseconds TransferStatementTimeout() const;

    // Built-in values of the original program, kept as settings with those
    // values as defaults. Secrets among them are never logged or shown.
    QString DataSnapUserName() const;
    QString DataSnapPassword() const;
    QString CipherKey() const;
    QString AnsiCodePageName() const;
    QString FirebirdDefaultPassword() const;
    // The Firebird installation directory; empty means "look for it".
    QString FirebirdInstance() const;
    // The Firebird server that holds the host database, as its tools name
    // it ("localhost", "localhost/3051"); empty when none is to be asked.
    QString FirebirdServer() const;
    // How long each Firebird tool may run before it is ended: nbackup's
    // lock, its release and the copy's fix-up; gfix -v -full; gbak -b of
    // the upload; gbak -c of a restore (per GB of the backup).
    ToolDeadline NbackupDeadline() const;
    ToolDeadline GfixDeadline() const;
    ToolDeadline GbakDeadline() const;
    ToolDeadline RestoreDeadline() const;
    // Where the vendor's files are downloaded from ("/down/…" is appended),
    // and the SHA-256 and size a downloaded 7-Zip library must have to be used.
    QString DownloadBase() const;
    QString SevenZipSha256() const;
    qint64 SevenZipSize() const;
    // How long a download may stay silent, and take in all.
    std::chrono::milliseconds DownloadTimeout() const;
    std::chrono::milliseconds DownloadDeadline() const;
    // The SHA-256 a new program must have to be installed by the update
    // check; empty trusts the information file, but only over HTTPS.
    QString UpdateSha256() const;

    bool GetVersion(QString &oVersion) const;

private:
    QString SmsFile() const;
    void writeClient(const QString &section, const QString &key, const QString &value) const;

    QString FAppPath;
    QString FAppName;
};
