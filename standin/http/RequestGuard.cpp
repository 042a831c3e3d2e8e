#include "http/RequestGuard.h"

#include "http/HttpRequest.h"
#include "http/HttpResponse.h"
#include "program/ServiceClock.h"

#include <QTcpSocket>

#include <algorithm>
#include <optional>

namespace {

struct HeadEnd
{
    // The head without the empty line, and where the body starts.
    qsizetype headLength;
    qsizetype bodyStart;
};

// The empty line that ends the head, with CRLF or bare LF line ends.
std::optional<HeadEnd> findHeadEnd(const QByteArray &input)
{
    const qsizetype crlf = input.indexOf("\n\r\n");
    const qsizetype lf = input.indexOf("\n\n");
    if (crlf < 0 && lf < 0)
        return std::nullopt;
    if (lf < 0 || (crlf >= 0 && crlf < lf))
        return HeadEnd{crlf, crlf + 3};
    return HeadEnd{lf, lf + 2};
}

bool isDigits(const QByteArray &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The methods Qt's server can name; it hangs up on any other.
bool isKnownMethod(const QByteArray &method)
{
    static const QByteArrayList Known = {"GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "PATCH", "TRACE"};
    return Known.contains(method);
}

constexpr int Incomplete = -1;

// What the input received so far makes of the request: complete and
// sound (0), incomplete, or the status it is refused with.
int judge(const QByteArray &input)
{
    const std::optional<HeadEnd> end = findHeadEnd(input.left(RequestGuard::MaxHeadBytes + 3));
    if (!end)
        return input.size() > RequestGuard::MaxHeadBytes ? 431 : Incomplete;
    const std::optional<HttpRequest> request = HttpRequest::parseHead(input.left(end->headLength));
    if (!request)
        return 400;
    if (!isKnownMethod(request->method))
        return 501;
    // Nothing this service answers takes a body, so the chunked coding is
    // not worth its parser. Qt's server hangs up on a WebSocket handshake
    // nobody takes, even after answering it.
    if (request->fields.contains("transfer-encoding") || request->field("upgrade").toLower().contains("websocket"))
        return 501;
    qint64 length = 0;
    if (request->fields.contains("content-length")) {
        const QByteArray text = request->field("content-length");
        if (!isDigits(text) || text.size() > 18)
            return 400;
        length = text.toLongLong();
        if (length > RequestGuard::MaxBodyBytes)
            return 413;
    }
    return input.size() - end->bodyStart >= length ? 0 : Incomplete;
}

} // namespace

RequestGuard::RequestGuard(QTcpSocket *socket, const ServiceClock &clock, std::chrono::milliseconds requestTimeout,
                           std::function<void(QTcpSocket *)> admit)
    : QObject(socket)
    , m_socket(socket)
    , m_clock(clock)
    , m_admit(std::move(admit))
{
    m_timer.setSingleShot(true);
    m_timer.callOnTimeout(this, [this] {
        if (m_answering)
            m_socket->abort();
        else
            expire();
    });
    m_timer.start(requestTimeout);
    m_reading = connect(socket, &QTcpSocket::readyRead, this, &RequestGuard::inspect);
}

void RequestGuard::inspect()
{
    const int verdict = judge(m_socket->peek(MaxHeadBytes + MaxBodyBytes + 4));
    if (verdict == Incomplete)
        return;
    if (verdict != 0)
        return refuse(verdict);
    disconnect(m_reading);
    watchResponse();
    m_admit(m_socket);
}

void RequestGuard::expire()
{
    // A client that never said a thing is not owed an answer.
    if (m_socket->bytesAvailable() == 0)
        return m_socket->abort();
    refuse(408);
}

void RequestGuard::refuse(int status)
{
    disconnect(m_reading);
    const HttpResponse refusal = HttpResponse::error(status);
    m_socket->write(refusal.head(m_clock.now()) + refusal.body);
    closeWhenWritten(m_socket);
    watchResponse();
}

void RequestGuard::closeWhenWritten(QTcpSocket *socket)
{
    // Unread input at close makes the system reset the connection, which
    // can destroy the response before the client has read it.
    socket->readAll();
    socket->disconnectFromHost();
}

void RequestGuard::watchResponse()
{
    m_answering = true;
    m_timer.start(WriteStallLimit);
    connect(m_socket, &QTcpSocket::bytesWritten, &m_timer, qOverload<>(&QTimer::start));
}
