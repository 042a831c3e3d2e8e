#pragma once

#include "service/datasnap/DbxJson.h"
#include "service/datasnap/DbxSocket.h"
#include "service/datasnap/DbxWire.h"

#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class StreamSource;

// One DataSnap connection over TCP/IP: the filter handshake, the connect
// message with the connection properties, and the prepare / execute /
// more_blob / command_close / disconnect exchanges of server-method
// commands. Server errors throw Exception with the server's "Remote error:"
// text; transport failures throw with the Delphi client's texts.
class DbxConnection
{
public:
    struct Settings
    {
        QString host;
        quint16 port = 0;
        // Sent in this order, every value as a string.
        QList<QPair<QString, QString>> properties;
        // A request is one message sent and its reply read: the filter
        // handshake, the connect, a prepare, an execute, each more_blob
        // exchange. A stream pulled in parts is held to maxReplyBytes as a
        // whole.
        DbxSocket::Limits limits;
    };

    struct Parameter
    {
        DbxDataType type = DbxDataType::Unknown;
        DbxDirection direction = DbxDirection::Unknown;
        QString name;
    };

    struct Prepared
    {
        std::int64_t handle = -1;
        std::vector<Parameter> parameters;
    };

    explicit DbxConnection(const Settings &settings);
    ~DbxConnection();
    DbxConnection(const DbxConnection &) = delete;
    DbxConnection &operator=(const DbxConnection &) = delete;

    bool isOpen() const;
    // Sends disconnect and closes the socket; never throws.
    void close();

    Prepared prepare(const QString &commandText);
    // Sends the row of parameter values; upload serves the server's
    // more_blob requests for the one stream parameter whose first segment
    // is in the row. Returns the reply's parameter row.
    QByteArray execute(std::int64_t handle, const QByteArray &row, StreamSource *upload);
    // Pulls the rest of an out or return stream and returns it whole,
    // starting from its first segment.
    QByteArray fetchRest(std::int64_t handle, int ordinal, QByteArray stream);
    void closeCommand(std::int64_t handle);

    // Bytes per more_blob chunk of an upload. Delphi sends 32 747; the
    // server takes any size, and larger chunks save round trips.
    static constexpr std::int64_t UploadChunkSize = 1024 * 1024;

private:
    void handshake();
    void login(const Settings &settings);
    DbxJson request(const QByteArray &message);
    DbxJson readReply();
    // Sends a message that starts a request.
    void send(const QByteArray &bytes);
    void answerMoreBlob(StreamSource *upload);
    [[noreturn]] void throwServerError(const DbxJson &error);

    DbxSocket m_socket;
    std::int64_t m_connectionHandle = -1;
    std::int64_t m_blobRequests = 0;
};
