/*
 * Builds the head of a response and the simple responses themselves. head writes the status line
 * and then what fields lists, so both describe the same response; the time is passed in by the
 * caller. error builds on bytes and shares reasonPhrase with head, which keeps its text and the
 * status line alike.
 */
#include "http/HttpResponse.h"

#include <QLocale>

using namespace Qt::StringLiterals;

HttpResponse::Fields HttpResponse::fields(const QDateTime &now) const
{
    Fields fields{{"Date", date(now)}};
    if (!contentType.isEmpty())
        fields.emplaceBack("Content-Type", contentType);
    // The length comes from the file if there is one, otherwise from body, so the two must not
    // both be set.
    fields.emplaceBack("Content-Length", QByteArray::number(contentLength()));
    fields.append(extraFields);
    fields.emplaceBack("Connection", "close");
    return fields;
}

QByteArray HttpResponse::head(const QDateTime &now) const
{
    QByteArray text = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto &[name, value] : fields(now))
        text += name + ": " + value + "\r\n";
    // The last field already ended its line, so this second line end makes the empty line that
    // closes the head.
    return text + "\r\n";
}

QByteArray HttpResponse::date(const QDateTime &now)
{
    // IMF-fixdate of RFC 9110 §5.6.7, in English whatever the locale.
    return QLocale::c().toString(now.toUTC(), u"ddd, dd MMM yyyy hh:mm:ss 'GMT'"_s).toLatin1();
}

HttpResponse HttpResponse::bytes(const QByteArray &contentType, const QByteArray &body)
{
    HttpResponse response;
    response.contentType = contentType;
    response.body = body;
    return response;
}

HttpResponse HttpResponse::error(int status)
{
    HttpResponse response
        = bytes("text/plain; charset=utf-8", QByteArray::number(status) + ' ' + reasonPhrase(status) + '\n');
    // bytes leaves the status at 200, so it is set here. For 404 the body is "404 Not Found" and a
    // newline, 14 bytes.
    response.status = status;
    return response;
}

QByteArray HttpResponse::reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Content Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 501:
        return "Not Implemented";
    default:
        return "Unknown";
    }
}
