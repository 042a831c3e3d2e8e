#pragma once

#include "stores/UploadLogEntry.h"

#include "support/HostDirectory.h"
#include "support/StandinService.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct ToolRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// A shop's server as the upload job finds it: the client's zlkw-tool and
// the real 7-Zip library in the host system's directory, a real Firebird
// database in Data/, and the stand-in service with the account demo
// (password demo123, 50 MB) in a data directory of its own, its clock at
// noon of today (StandinService::keepToOneDay()).
class ShopHost
{
public:
    explicit ShopHost(int rows);

    QString databaseFile() const { return dir.filePath(QStringLiteral("Data/SHOP.FDB")); }
    QString backupDirectory() const { return dir.filePath(QStringLiteral("BackUp")); }

    // zlkw.ini: the service at address, checking the database or not;
    // `extra` lines follow the address in [Server] (and may open sections).
    void configure(const QString &address, bool checkDataBase = false, const QString &extra = {}) const;
    // Starts the service and points zlkw.ini at it.
    void startService(bool checkDataBase = false);

    // Turns the archive check before the upload off in zlkw.ini.
    void skipArchiveCheck() const;
    // The database account in System.ini, enciphered as the host system keeps it.
    void setDatabaseAccount(const QString &user, const QString &password) const;

    // `zlkw-tool upload --yes` to its end.
    ToolRun upload() const;
    // `zlkw-tool restore ARGUMENTS…` to its end.
    ToolRun restore(const QStringList &arguments) const;
    // A stored archive's path in the service's data directory.
    QString storedArchive(const QString &name) const;
    // The same, left running: a process group of its own, so that a kill
    // takes the tools it runs (gfix, gbak) with it, as a crash of the
    // session would.
    std::unique_ptr<QProcess> startUpload() const;
    static void signalGroup(const QProcess &process, int signal);

    // The job's files left in BackUp/, hidden ones included.
    QStringList workFiles() const;
    // Everything in the account's archive folder, the service's hidden
    // temporary files included.
    QStringList storedFiles() const;
    // The service's log of the account, newest first, read from its database.
    std::vector<UploadLogEntry> log() const;
    int logRows() const { return static_cast<int>(log().size()); }
    // The single entry of a stored archive, extracted by the real 7zz.
    QByteArray extracted(const QString &archive) const;
    // The sales a stored archive holds: a .gbk restored by gbak -c, a copy
    // of the database read as it is.
    QString uploadedRows(const QString &archive) const;
    // Commits one more sale, so that the database differs from any copy
    // an earlier job left behind.
    void addSale(int id) const;
    // `zlkw-tool restore` of a stored archive into a folder of its own;
    // the restored database, or a failure with what the tool said.
    QString restoredDatabase(const QString &archive, const QString &folder) const;

    HostDirectory dir;
    StandinService service;
};

// What `upload --yes` writes first to its error stream: the question it
// answers itself, with the day's count of uploads by hand.
inline QString uploadConfirmed(int manualToday = 0)
{
    return QStringLiteral("今日上传次数：手动[%1]，自动[0]\n现在您真的要上传数据吗？ [yes]\n").arg(manualToday);
}
