/*
 * Serves a single HTTP request on a socket and then closes it. answer() gathers head and body in
 * m_input through receive(), under one deadline, and gets the response from the site; send()
 * passes it to write() in pieces, and drain() bounds what is queued. m_isHead carries the
 * request's method from answer() to send(). A lost peer, a stalled write or a stopping service
 * leaves serve() as ConnectionClosed.
 */
#include "HttpConnection.h"

#include "ConnectionClosed.h"
#include "Exception.h"
#include "HttpRequest.h"
#include "HttpSite.h"
#include "ServerSocket.h"
#include "ServiceClock.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 FileChunk = 64 * 1024;
// Enough in flight to keep a fast client busy between two reads of the file.
constexpr qint64 QueuedLimit = 4 * FileChunk;
constexpr qint64 WaitSliceMs = ServerSocket::WaitSlice.count();
constexpr qint64 WriteStallLimitMs = std::chrono::milliseconds(HttpConnection::WriteStallLimit).count();

struct HeadEnd
{
    // The head without the empty line, and where the body starts.
    qsizetype headLength;
    qsizetype bodyStart;
};

// The empty line that ends the head, with CRLF or bare LF line ends.
std::optional<HeadEnd> findHeadEnd(const QByteArray &input)
{
    // Starting at the LF finds the empty line after either kind of line end. In "A: b\r\n\r\n" the
    // match is at 5, so the head keeps its last CR and the body starts at 8.
    const qsizetype crlf = input.indexOf("\n\r\n");
    const qsizetype lf = input.indexOf("\n\n");
    if (crlf < 0 && lf < 0)
        return std::nullopt;
    // The earlier match wins; the other may be an empty line inside the body.
    if (lf < 0 || (crlf >= 0 && crlf < lf))
        return HeadEnd{crlf, crlf + 3};
    return HeadEnd{lf, lf + 2};
}

bool isDigits(const QByteArray &text)
{
    // all_of() is true for an empty text, hence the separate test. toLongLong() alone would also
    // accept a sign.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

HttpConnection::HttpConnection(const HttpSite &site, const ServiceClock &clock, qintptr descriptor,
                               std::chrono::milliseconds requestTimeout)
    : m_site(site)
    , m_clock(clock)
    , m_requestTimeout(requestTimeout)
{
    if (!m_socket.setSocketDescriptor(descriptor))
        throw Exception(u"Cannot take over the connection: "_s + m_socket.errorString());
}

void HttpConnection::serve()
{
    // No response means that the client sent nothing before the deadline, so there is no request
    // to reply to.
    if (const std::optional<HttpResponse> response = answer())
        send(*response);
    close();
}

std::optional<HttpResponse> HttpConnection::answer()
{
    // Covers head and body together, so a client sending byte by byte gains no time.
    const QDeadlineTimer deadline(m_requestTimeout);
    std::optional<HeadEnd> end;
    // The 3 extra bytes make room for the longest separator after a head of MaxHeadBytes.
    // Searching no further keeps a longer head from passing when it arrives together with its end.
    while (!(end = findHeadEnd(m_input.left(MaxHeadBytes + 3)))) {
        if (m_input.size() > MaxHeadBytes)
            return HttpResponse::error(431);
        if (!receive(deadline)) {
            if (m_input.isEmpty())
                return std::nullopt;
            return HttpResponse::error(408);
        }
    }
    std::optional<HttpRequest> request = HttpRequest::parseHead(m_input.left(end->headLength));
    if (!request)
        return HttpResponse::error(400);
    // Set ahead of the checks below, so that their error replies to a HEAD request go out without
    // a body too.
    m_isHead = request->method == "HEAD";
    // Nothing this service answers takes a body, so the chunked coding is
    // not worth its parser.
    if (request->fields.contains("transfer-encoding"))
        return HttpResponse::error(501);
    qint64 length = 0;
    if (request->fields.contains("content-length")) {
        const QByteArray text = request->field("content-length");
        // Eighteen digits always fit a qint64; a number too large would make toLongLong() return 0
        // and pass for an empty body.
        if (!isDigits(text) || text.size() > 18)
            return HttpResponse::error(400);
        length = text.toLongLong();
        if (length > MaxBodyBytes)
            return HttpResponse::error(413);
    }
    // From here on the size of m_input counts body bytes only.
    m_input.remove(0, end->bodyStart);
    while (m_input.size() < length) {
        if (!receive(deadline))
            return HttpResponse::error(408);
    }
    request->body = m_input.left(length);
    request->peer = m_socket.peerAddress();
    return m_site.respond(*request);
}

bool HttpConnection::receive(const QDeadlineTimer &deadline)
{
    while (m_socket.bytesAvailable() == 0) {
        checkStopping();
        if (deadline.hasExpired())
            return false;
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            throw ConnectionClosed(u"the client closed the connection"_s);
        // Never waits past the deadline: with 30 ms left the wait is 30 ms, not the full slice of
        // 100.
        m_socket.waitForReadyRead(static_cast<int>(std::min(WaitSliceMs, deadline.remainingTime())));
    }
    m_input += m_socket.read(MaxHeadBytes + MaxBodyBytes);
    return true;
}

void HttpConnection::send(const HttpResponse &response)
{
    write(response.head(m_clock.now()));
    if (m_isHead)
        return;
    if (!response.file) {
        write(response.body);
        return;
    }
    // Counts down from the length taken here, so a file that grows meanwhile is not sent beyond
    // it.
    for (qint64 left = response.contentLength(); left > 0;) {
        const QByteArray chunk = response.file->read(std::min(left, FileChunk));
        // Closing short of Content-Length is how HTTP tells the client that
        // the body is incomplete.
        if (chunk.isEmpty())
            throw ConnectionClosed(u"the file could not be read to its end"_s);
        write(chunk);
        left -= chunk.size();
    }
}

void HttpConnection::write(const QByteArray &bytes)
{
    if (m_socket.write(bytes) != bytes.size())
        throw ConnectionClosed(u"write failed: "_s + m_socket.errorString());
    // Up to 256 KiB may still be queued on return; close() waits for the rest.
    drain(QueuedLimit);
}

void HttpConnection::drain(qint64 queued)
{
    QElapsedTimer stalled;
    stalled.start();
    while (m_socket.bytesToWrite() > queued) {
        checkStopping();
        const qint64 before = m_socket.bytesToWrite();
        if (!m_socket.waitForBytesWritten(static_cast<int>(WaitSliceMs))
            && m_socket.state() != QAbstractSocket::ConnectedState)
            throw ConnectionClosed(u"the client closed the connection"_s);
        // Only a standstill runs up the limit: any shrinking of the queue starts the clock again,
        // however slow the client is.
        if (m_socket.bytesToWrite() < before)
            stalled.restart();
        else if (stalled.elapsed() > WriteStallLimitMs)
            throw ConnectionClosed(u"the client stopped reading"_s);
    }
}

void HttpConnection::close()
{
    // disconnectFromHost() returns without waiting, so the queue has to be emptied first.
    drain(0);
    // Unread input at close makes the system reset the connection, which
    // can destroy the response before the client has read it.
    m_socket.readAll();
    m_socket.disconnectFromHost();
}

void HttpConnection::checkStopping() const
{
    // The interruption flag does not wake a waiting socket; it is noticed only because the loops
    // wait in short slices and call this between them.
    if (QThread::currentThread()->isInterruptionRequested())
        throw ConnectionClosed(u"the service is stopping"_s);
}
