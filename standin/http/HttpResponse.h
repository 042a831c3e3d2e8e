#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QPair>

#include <memory>

// What the web side answers: a status and a body, either in memory or an
// open file streamed from disk so that a large download never sits in
// memory. Every response closes its connection.
struct HttpResponse
{
    using Fields = QList<QPair<QByteArray, QByteArray>>;

    int status = 200;
    QByteArray contentType;
    QByteArray body;
    std::unique_ptr<QFile> file;
    Fields extraFields;

    qint64 contentLength() const { return file ? file->size() : body.size(); }
    // The header fields, Content-Length among them.
    Fields fields(const QDateTime &now) const;
    // The status line and header fields up to and with the empty line.
    QByteArray head(const QDateTime &now) const;

    // The Date field's value for the time now.
    static QByteArray date(const QDateTime &now);
    static HttpResponse bytes(const QByteArray &contentType, const QByteArray &body);
    // A short plain-text body that names the status.
    static HttpResponse error(int status);
    static QByteArray reasonPhrase(int status);
};
