#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMap>

#include <optional>

// One HTTP/1.x request as it arrived. Only origin-form targets are
// accepted ("/path?query", RFC 9112 §3.2.1): nobody uses the service as a
// proxy. The path stays percent-encoded; each handler decodes the part it
// gives a meaning to, so that an encoded '/' can never pass for a
// separator.
struct HttpRequest
{
    QByteArray method;
    QByteArray path;
    QByteArray query;
    // Field names in lower case (they are case-insensitive); a repeated
    // field keeps its values joined by ", " (RFC 9110 §5.3).
    QMap<QByteArray, QByteArray> fields;
    QByteArray body;
    // Who sent it: the far end of the connection, not any field it sent.
    QHostAddress peer;

    QByteArray field(const QByteArray &lowerCaseName) const { return fields.value(lowerCaseName); }

    // The request line and fields, up to but without the empty line. No
    // value when they break the syntax.
    static std::optional<HttpRequest> parseHead(const QByteArray &head);
};
