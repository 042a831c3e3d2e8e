#pragma once

#include <QStringList>
#include <QTextStream>

#include <functional>
#include <optional>

class QCommandLineParser;
struct ServiceConfig;

// zlkw-backup-service's command line:
//   --data DIR [--listen HOST:PORT] [--http HOST:PORT]   serve until terminated
//   --data DIR --add-account NAME [PASSWORD] --limit MB --client-name TEXT [--expires YYYY-MM-DD]
//                                  (the password on standard input; the argument still works, with a warning)
//   --data DIR --list-accounts
//   --data DIR --remove-account NAME
//   --data DIR --list-uploads NAME
//   --data DIR --export NAME FILE TO-DIR
//   --help
class ServiceCommandLine
{
public:
    // in gives a password that is not on the command line;
    // waitForTermination returns when the serving process is to stop.
    ServiceCommandLine(QTextStream &in, QTextStream &out, QTextStream &err, std::function<void()> waitForTermination);

    // The process exit code: 0 done, 1 failed (the reason on the error stream).
    int run(const QStringList &arguments);

    static constexpr quint16 DefaultPort = 4101;

private:
    int dispatch(const QCommandLineParser &parser);
    // http: where to serve the web side as well, if anywhere.
    // clockOffsetFile: empty for the system's clock, else an OffsetFileClock's file.
    int serve(const ServiceConfig &config, const QString &listen, const std::optional<QString> &http,
              const QString &clockOffsetFile);
    int addAccount(const ServiceConfig &config, const QCommandLineParser &parser);
    int listAccounts(const ServiceConfig &config);
    int removeAccount(const ServiceConfig &config, const QString &name);
    int listUploads(const ServiceConfig &config, const QString &name);
    int exportArchive(const ServiceConfig &config, const QString &name, const QString &fileName,
                      const QString &directory);
    QString password(const QCommandLineParser &parser);
    int fail(const QString &message);
    int usageError(const QString &message);

    QTextStream &m_in;
    QTextStream &m_out;
    QTextStream &m_err;
    std::function<void()> m_waitForTermination;
};
