#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A private Firebird server on 127.0.0.1 (Debian's /usr/sbin/firebird,
// never the system's service) with its own configuration, port, lock
// folder and security database, SYSDBA's password being Password. It
// stands for the shop's server that holds the database: tools reach it at
// name() ("localhost/<port>"), or route plain paths to it through the
// client configuration.
class FirebirdServer
{
public:
    FirebirdServer();
    ~FirebirdServer();
    FirebirdServer(const FirebirdServer &) = delete;
    FirebirdServer &operator=(const FirebirdServer &) = delete;

    // Give this as $FIREBIRD to a tool and its plain paths go to the server.
    QString clientConfiguration() const { return m_instance.filePath(QStringLiteral("client")); }
    quint16 port() const { return m_port; }
    // The server as Firebird's tools name it.
    QString name() const;
    // A database file on this server, as a tool names it.
    QString connection(const QString &file) const;
    // This process's environment with SYSDBA's account.
    static QProcessEnvironment accountEnvironment();

    // Stops the server as a crash would (its attachments are cut), and
    // starts it again on the same port.
    void stop();
    void start();

    // isql-fb through the server; throws when a statement fails.
    QString isql(const QString &file, const QString &script) const;
    // The "Attributes" line of the database header, as fbstat -h shows it
    // through the server ("force write, backup lock" while locked).
    QString headerAttributes(const QString &file) const;

    static constexpr const char *Password = "Test1234";

private:
    // Chooses a port and writes it into the server's and the client's
    // configuration.
    void useFreePort();
    // True once the server listens on its port.
    bool startOnPort();

    QTemporaryDir m_instance;
    quint16 m_port = 0;
    QProcess m_server;
};
