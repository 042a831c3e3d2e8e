#pragma once

#include "service/datasnap/DbxJson.h"
#include "service/datasnap/DbxSocket.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// A DataSnap client driven step by step by a test, so that every byte the
// service sends can be checked: it sends what it is told and reads
// exactly what it is asked to.
class ScriptedClient
{
public:
    explicit ScriptedClient(quint16 port);

    void send(const QByteArray &bytes);
    QByteArray take(qsizetype count);
    DbxJson readMessage();
    // The bytes of the next message.
    QByteArray readRaw();
    // True once the service has closed the connection (not on a time-out).
    bool closedByService();

    // The handshake and a connect with these credentials; returns the
    // connect reply's bytes (read as one message).
    QByteArray open(const QString &user, const QString &password);
    // The service's default credentials; expects the accepting reply.
    void open();
    // The command handle; throws Exception on an error reply.
    std::int64_t prepare(const QString &methodName);
    // The whole reply message to an execute of the row.
    DbxJson execute(std::int64_t handle, const QByteArray &row);
    // The parameter row of a result message; throws on an error message.
    static QByteArray resultRow(const DbxJson &reply);
    // The message text of an error reply, empty for any other message.
    static QString errorText(const DbxJson &reply);

    static QByteArray request(const char *method, const DbxJson::Array &params);

private:
    DbxSocket m_socket;
};
