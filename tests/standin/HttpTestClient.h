#pragma once

#include <QByteArray>
#include <QMap>

// A bare HTTP client over TCP on 127.0.0.1 that sends exactly the bytes a
// test gives it, so that malformed and hostile requests reach the service
// unchanged, and reads until the service closes the connection.
class HttpTestClient
{
public:
    struct Reply
    {
        int status = 0;
        // Field names in lower case.
        QMap<QByteArray, QByteArray> fields;
        QByteArray body;
    };

    static Reply exchange(quint16 port, const QByteArray &request);
    // A request for target with a Host field and nothing else.
    static Reply request(quint16 port, const QByteArray &method, const QByteArray &target);
    // Splits a response; a status of 0 when it has no status line.
    static Reply parse(const QByteArray &response);
};
