#include "http/ResponseWriter.h"

#include "http/RequestGuard.h"

#include <QTcpSocket>

#include <utility>

void ResponseWriter::send(QTcpSocket *socket, HttpResponse response, const QDateTime &now, bool withBody)
{
    socket->write(response.head(now));
    if (!withBody || !response.file) {
        if (withBody)
            socket->write(response.body);
        RequestGuard::closeWhenWritten(socket);
        return;
    }
    (new ResponseWriter(socket, std::move(response.file)))->writeMore();
}

ResponseWriter::ResponseWriter(QTcpSocket *socket, std::unique_ptr<QFile> file)
    : QObject(socket)
    , m_socket(socket)
    , m_file(std::move(file))
    , m_remaining(m_file->size())
{
    connect(socket, &QTcpSocket::bytesWritten, this, &ResponseWriter::writeMore);
}

void ResponseWriter::writeMore()
{
    while (m_remaining > 0 && m_socket->bytesToWrite() < PieceBytes) {
        const QByteArray piece = m_file->read(std::min(PieceBytes, m_remaining));
        // Shortened since it was opened: the length announced cannot be
        // kept, and a client must not take what it got for the whole file.
        if (piece.isEmpty()) {
            m_socket->abort();
            return;
        }
        m_remaining -= piece.size();
        m_socket->write(piece);
    }
    if (m_remaining == 0) {
        disconnect(m_socket, &QTcpSocket::bytesWritten, this, &ResponseWriter::writeMore);
        m_file.reset();
        RequestGuard::closeWhenWritten(m_socket);
    }
}
