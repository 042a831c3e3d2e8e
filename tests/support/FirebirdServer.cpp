#include "FirebirdServer.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <stdexcept>

namespace {

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

void writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
        throw std::runtime_error("cannot write the Firebird configuration");
}

void runIsql(const QProcessEnvironment &environment, const QStringList &arguments, const QString &script)
{
    QProcess isql;
    isql.setProcessEnvironment(environment);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), QStringList{QStringLiteral("-q")} + arguments);
    isql.write(script.toUtf8());
    isql.closeWriteChannel();
    if (!isql.waitForFinished(60000) || isql.exitCode() != 0)
        throw std::runtime_error("isql-fb failed: " + isql.readAll().toStdString());
}

} // namespace

FirebirdServer::FirebirdServer()
{
    const QString instance = m_instance.path();
    const quint16 port = freePort();
    QDir().mkpath(instance + QStringLiteral("/lock"));
    QDir().mkpath(clientConfiguration());
    writeFile(
        instance + QStringLiteral("/firebird.conf"),
        QStringLiteral("RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = %2/security3.fdb\n")
            .arg(port)
            .arg(instance));
    writeFile(clientConfiguration() + QStringLiteral("/firebird.conf"),
              QStringLiteral("Providers = Loopback\nRemoteServicePort = %1\n").arg(port));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FIREBIRD"), instance);
    environment.insert(QStringLiteral("FIREBIRD_LOCK"), instance + QStringLiteral("/lock"));
    const QString security = instance + QStringLiteral("/security3.fdb");
    runIsql(environment, {}, QStringLiteral("create database '%1';\n").arg(security));
    runIsql(environment,
            {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-i"),
             QStringLiteral("/usr/share/firebird/3.0/security.sql"), security},
            {});
    runIsql(environment, {QStringLiteral("-user"), QStringLiteral("SYSDBA"), security},
            QStringLiteral("create or alter user SYSDBA password '%1';\n").arg(QLatin1StringView(Password)));

    m_server.setProcessEnvironment(environment);
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.start(QStringLiteral("/usr/sbin/firebird"), {});
    for (int attempt = 0; attempt < 100; ++attempt) {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (socket.waitForConnected(100))
            return;
        QThread::msleep(50);
    }
    throw std::runtime_error("the Firebird server did not start: " + m_server.readAll().toStdString());
}

FirebirdServer::~FirebirdServer()
{
    m_server.terminate();
    if (!m_server.waitForFinished(5000))
        m_server.kill();
    m_server.waitForFinished();
}
