#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A private Firebird server on 127.0.0.1 with its own security database
// (SYSDBA's password is Password), for the cases the embedded engine
// cannot show: it never checks passwords. Tools reach it through a client
// configuration that routes plain paths over the loopback connection.
class FirebirdServer
{
public:
    FirebirdServer();
    ~FirebirdServer();

    // Give this as $FIREBIRD to a tool and its plain paths go to the server.
    QString clientConfiguration() const { return m_instance.filePath(QStringLiteral("client")); }

    static constexpr const char *Password = "Test1234";

private:
    QTemporaryDir m_instance;
    QProcess m_server;
};
