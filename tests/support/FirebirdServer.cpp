/*
 * Sets up a throwaway Firebird installation in a temporary folder, runs the server from it and
 * wraps the command-line tools that talk to it. The constructor writes the configuration, builds
 * the security database with isql-fb while no server runs yet, then starts the server, moving to a
 * new port when another process got there first. Readiness is read from /proc rather than from the
 * server's output. After that, isql() and headerAttributes() reach databases through connection(),
 * with the account passed in the environment. stop() and start() keep the port, so names handed
 * out earlier stay valid.
 */
#include "support/FirebirdServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>

#include <stdexcept>
#include <string>

namespace {

// Port 0 lets the system choose. The probe closes on return, which frees the port for the server
// but reserves nothing.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Who listens on the port of 127.0.0.1. The port was free when it was
// chosen, yet another test's process may take it before the server binds
// it, and the server then runs on without listening anywhere.
enum class Listener { Nobody, TheProcess, Another };

Listener listenerOn(quint16 port, qint64 pid)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return Listener::Nobody;
    const QByteArray local = "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    QStringList sockets;
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // sl local_address rem_address st … inode; 0A is LISTEN.
        if (fields.size() > 9 && fields[1] == local && fields[3] == "0A")
            sockets.append(QStringLiteral("socket:[%1]").arg(QString::fromLatin1(fields[9])));
    }
    if (sockets.isEmpty())
        return Listener::Nobody;
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    // Each descriptor is a link to text such as socket:[12345], not to an existing file.
    // QDir::System is what lists such dangling links, and since symLinkTarget() puts a folder in
    // front of the text, only the part after the last slash is compared.
    for (const QFileInfo &descriptor : descriptors.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        if (sockets.contains(QFile::symLinkTarget(descriptor.filePath()).section(u'/', -1)))
            return Listener::TheProcess;
    }
    return Listener::Another;
}

void writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
        throw std::runtime_error("cannot write the Firebird configuration");
}

// The script goes in through standard input, and closing that channel tells isql-fb there is no
// more to come; left open, it would wait for further statements until the timeout. Errors are
// merged into the output so that the exception can quote them.
QString runIsql(const QProcessEnvironment &environment, const QStringList &arguments, const QString &script)
{
    QProcess isql;
    isql.setProcessEnvironment(environment);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), QStringList{QStringLiteral("-q")} + arguments);
    isql.write(script.toUtf8());
    isql.closeWriteChannel();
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
{
    const QString instance = m_instance.path();
    QDir().mkpath(instance + QStringLiteral("/lock"));
    QDir().mkpath(clientConfiguration());
    // The configuration names the security database too, which isql-fb
    // makes next.
    useFreePort();

    // The order matters: the empty database comes first, then security.sql fills it, and only then
    // can SYSDBA be given a password in it.
    const QProcessEnvironment environment = serverEnvironment(instance);
    const QString security = instance + QStringLiteral("/security3.fdb");
    runIsql(environment, {}, QStringLiteral("create database '%1';\n").arg(security));
    runIsql(environment,
            {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-i"),
             QStringLiteral("/usr/share/firebird/3.0/security.sql"), security},
            {});
    runIsql(environment, {QStringLiteral("-user"), QStringLiteral("SYSDBA"), security},
            QStringLiteral("create or alter user SYSDBA password '%1';\n").arg(QLatin1StringView(Password)));
    // A server that lost its port may still be running, so it is stopped before the configuration
    // changes. Each further attempt gets a port of its own.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (startOnPort())
            return;
        stop();
        useFreePort();
    }
    throw std::runtime_error("the Firebird server found no free port: " + m_server.readAll().toStdString());
}

void FirebirdServer::useFreePort()
{
    m_port = freePort();
    // Both files must carry the same port: the server binds the one in the first, and tools using
    // the client folder look for it through the second.
    writeFile(
        m_instance.filePath(QStringLiteral("firebird.conf")),
        QStringLiteral("RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = %2/security3.fdb\n")
            .arg(m_port)
            .arg(m_instance.path()));
    writeFile(clientConfiguration() + QStringLiteral("/firebird.conf"),
              QStringLiteral("Providers = Loopback\nRemoteServicePort = %1\n").arg(m_port));
}

FirebirdServer::~FirebirdServer()
{
    m_server.terminate();
    // The server gets five seconds to shut down by itself before it is killed. The last wait
    // returns at once if it has already ended.
    if (!m_server.waitForFinished(5000))
        m_server.kill();
    m_server.waitForFinished();
}

void FirebirdServer::start()
{
    if (!startOnPort())
        throw std::runtime_error("the Firebird server did not start on its port " + std::to_string(m_port) + ": "
                                 + m_server.readAll().toStdString());
}

// Besides success, the wait ends when another process holds the port, when the server exits, or
// after 30 seconds. On false the server may still be running, and stopping it is left to the
// caller.
bool FirebirdServer::startOnPort()
{
    m_server.setProcessEnvironment(serverEnvironment(m_instance.path()));
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.start(QStringLiteral("/usr/sbin/firebird"), {});
    m_server.waitForStarted();
    const QDeadlineTimer deadline(30'000);
    while (m_server.state() == QProcess::Running && !deadline.hasExpired()) {
        switch (listenerOn(m_port, m_server.processId())) {
        case Listener::TheProcess:
            return true;
        case Listener::Another:
            return false;
        case Listener::Nobody:
            // No signal tells of a socket that starts to listen; the
            // server's end does, and ends the wait at once.
            m_server.waitForFinished(20);
        }
    }
    return false;
}

void FirebirdServer::stop()
{
    m_server.kill();
    // QProcess will not start again while its process runs, so start() depends on this wait.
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
    // With -bail isql-fb stops at the first failed statement and exits with an error code, which
    // runIsql() turns into an exception.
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
    static const QRegularExpression attributes(QStringLiteral("Attributes\\s+([^\\n]*)"));
    // Empty when the header has no such line or names no attributes.
    return attributes.match(QString::fromUtf8(fbstat.readAll())).captured(1).trimmed();
}
