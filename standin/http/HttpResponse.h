#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>

#include <memory>

// What a handler answers: a status and a body, either in memory or an open
// file streamed from disk so that a large download never sits in memory.
// Every response closes its connection.
struct HttpResponse
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    std::unique_ptr<QFile> file;
    // Extra header fields, each a complete line without its CRLF.
    QByteArrayList extraFields;

    qint64 contentLength() const { return file ? file->size() : body.size(); }
    // The status line and header fields up to and with the empty line.
    QByteArray head(const QDateTime &now) const;

    static HttpResponse bytes(const QByteArray &contentType, const QByteArray &body);
    // A short plain-text body that names the status.
    static HttpResponse error(int status);
    static QByteArray reasonPhrase(int status);
};
