/*
 * Sets up and runs a Firebird server of its own in a temporary folder, and runs tools against it.
 * The constructor picks a port, writes one configuration for the server and another for clients,
 * builds the security database with SYSDBA in it, and only then starts the server. Tools that go
 * through the server get SYSDBA's account from accountEnvironment() and address files by
 * connection(). stop() and start() can be called in turn, since port, configuration and security
 * database outlive the process.
 */
#include "support/FirebirdServer.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <stdexcept>

namespace {

quint16 freePort()
{
    QTcpServer probe;
    // Port 0 lets the system choose. The probe gives the port up when it goes out of scope, so
    // that the server can bind it.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

void writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
        throw std::runtime_error("cannot write the Firebird configuration");
}

// The environment decides whom isql-fb works with: the constructor passes the server's own, isql()
// the account's. The script may be empty when the arguments name a script file.
QString runIsql(const QProcessEnvironment &environment, const QStringList &arguments, const QString &script)
{
    QProcess isql;
    isql.setProcessEnvironment(environment);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), QStringList{QStringLiteral("-q")} + arguments);
    isql.write(script.toUtf8());
    isql.closeWriteChannel();
    // A timeout and a failing exit code both throw, with isql-fb's output and error text merged
    // into the message.
    if (!isql.waitForFinished(60000) || isql.exitCode() != 0)
        throw std::runtime_error("isql-fb failed: " + isql.readAll().toStdString());
    return QString::fromUtf8(isql.readAll());
}

// The server's own configuration and environment: the server runs with
// Engine12 (its default providers) and never reads the client's file.
QProcessEnvironment serverEnvironment(const QString &instance)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FIREBIRD"), instance);
    environment.insert(QStringLiteral("FIREBIRD_LOCK"), instance + QStringLiteral("/lock"));
    return environment;
}

} // namespace

FirebirdServer::FirebirdServer()
    : m_port(freePort())
{
    const QString instance = m_instance.path();
    // The lock folder must exist before the first isql-fb run, as serverEnvironment() points to
    // it.
    QDir().mkpath(instance + QStringLiteral("/lock"));
    QDir().mkpath(clientConfiguration());
    writeFile(
        instance + QStringLiteral("/firebird.conf"),
        QStringLiteral("RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = %2/security3.fdb\n")
            .arg(m_port)
            .arg(instance));
    // The Loopback provider sends plain paths to the server on this machine, and the port leads
    // them to this one instead of the default.
    writeFile(clientConfiguration() + QStringLiteral("/firebird.conf"),
              QStringLiteral("Providers = Loopback\nRemoteServicePort = %1\n").arg(m_port));

    const QProcessEnvironment environment = serverEnvironment(instance);
    const QString security = instance + QStringLiteral("/security3.fdb");
    // These three runs happen before the server is up, so isql-fb opens the file itself through
    // the embedded engine. The order matters: the file, then the tables of the security script,
    // then a user to store in them.
    runIsql(environment, {}, QStringLiteral("create database '%1';\n").arg(security));
    runIsql(environment,
            {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-i"),
             QStringLiteral("/usr/share/firebird/3.0/security.sql"), security},
            {});
    // The server checks logins against this password, so it has to be the one accountEnvironment()
    // hands out.
    runIsql(environment, {QStringLiteral("-user"), QStringLiteral("SYSDBA"), security},
            QStringLiteral("create or alter user SYSDBA password '%1';\n").arg(QLatin1StringView(Password)));
    start();
}

FirebirdServer::~FirebirdServer()
{
    m_server.terminate();
    // Five seconds for an orderly end, then a kill. The last wait lets the process be gone before
    // its folder is removed.
    if (!m_server.waitForFinished(5000))
        m_server.kill();
    m_server.waitForFinished();
}

void FirebirdServer::start()
{
    m_server.setProcessEnvironment(serverEnvironment(m_instance.path()));
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.start(QStringLiteral("/usr/sbin/firebird"), {});
    // A started process does not listen at once, so the port is tried until it accepts. A hundred
    // attempts of at most 100 ms plus a 50 ms pause make about 15 seconds at the longest.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), m_port);
        if (socket.waitForConnected(100))
            return;
        QThread::msleep(50);
    }
    throw std::runtime_error("the Firebird server did not start: " + m_server.readAll().toStdString());
}

void FirebirdServer::stop()
{
    // A kill leaves the server no chance to close its attachments in order. Waiting for its end
    // frees the port for a later start().
    m_server.kill();
    m_server.waitForFinished();
}

QString FirebirdServer::name() const
{
    return QStringLiteral("localhost/%1").arg(m_port);
}

QString FirebirdServer::connection(const QString &file) const
{
    // With port 3051 and /tmp/shop.fdb this gives localhost/3051:/tmp/shop.fdb.
    return name() + u':' + file;
}

QProcessEnvironment FirebirdServer::accountEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    environment.insert(QStringLiteral("ISC_PASSWORD"), QString::fromLatin1(Password));
    return environment;
}

QString FirebirdServer::isql(const QString &file, const QString &script) const
{
    // With -bail the first failing statement ends the run with an error code, so runIsql() throws
    // instead of going on with the script.
    return runIsql(accountEnvironment(), {QStringLiteral("-bail"), connection(file)}, script);
}

QString FirebirdServer::headerAttributes(const QString &file) const
{
    QProcess fbstat;
    fbstat.setProcessEnvironment(accountEnvironment());
    fbstat.setProcessChannelMode(QProcess::MergedChannels);
    fbstat.start(QStringLiteral("fbstat"), {QStringLiteral("-h"), connection(file)});
    if (!fbstat.waitForFinished(60000) || fbstat.exitCode() != 0)
        throw std::runtime_error("fbstat failed: " + fbstat.readAll().toStdString());
    // Captures the text after the word up to the end of the line; the result is empty when nothing
    // matches.
    static const QRegularExpression attributes(QStringLiteral("Attributes\\s+([^\\n]*)"));
    return attributes.match(QString::fromUtf8(fbstat.readAll())).captured(1).trimmed();
}
