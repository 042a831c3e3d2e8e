#pragma once

#include "http/HttpResponse.h"

#include <QObject>

#include <memory>

class QTcpSocket;

// Writes a response on its connection and closes the connection once all
// of it is sent. A file's content goes a piece at a time, the next piece
// read only when the socket has passed the last one on to the system, so
// that a client that reads slowly or not at all holds a piece of the file
// in the service's memory, never the file. A child of the socket, so it
// goes with it.
class ResponseWriter final : public QObject
{
public:
    // withBody is false for HEAD. Needs the socket's thread to run its
    // event loop.
    static void send(QTcpSocket *socket, HttpResponse response, const QDateTime &now, bool withBody);

    static constexpr qint64 PieceBytes = 64 * 1024;

private:
    ResponseWriter(QTcpSocket *socket, std::unique_ptr<QFile> file);

    void writeMore();

    QTcpSocket *m_socket;
    std::unique_ptr<QFile> m_file;
    // Of the announced Content-Length, not yet read from the file.
    qint64 m_remaining;
};
