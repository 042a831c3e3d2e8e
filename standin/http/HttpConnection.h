#pragma once

#include "HttpResponse.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

#include <chrono>
#include <optional>

class HttpSite;
class ServiceClock;

// The service's end of one HTTP connection, in the connection's own
// thread: one request, one response, then the connection is closed, so
// there is no keep-alive state to get wrong. The whole request must arrive
// within the request time-out and fit the size limits, so a client that
// sends nothing, or sends it slowly, holds its thread for a bounded time
// only. Waits are cut into slices so that the service can stop.
class HttpConnection
{
public:
    // Throws Exception when the descriptor is no usable socket.
    HttpConnection(const HttpSite &site, const ServiceClock &clock, qintptr descriptor,
                   std::chrono::milliseconds requestTimeout);

    // Throws ConnectionClosed when the client goes away, stops reading, or
    // the service is stopping.
    void serve();

    static constexpr qsizetype MaxHeadBytes = 8 * 1024;
    static constexpr qsizetype MaxBodyBytes = 64 * 1024;
    static constexpr std::chrono::seconds WriteStallLimit{30};

private:
    // No value when the client sent nothing at all in time.
    std::optional<HttpResponse> answer();
    // Whether more input arrived before the deadline.
    bool receive(const QDeadlineTimer &deadline);
    void send(const HttpResponse &response);
    void write(const QByteArray &bytes);
    // Waits until at most queued bytes wait to be sent.
    void drain(qint64 queued);
    void close();
    void checkStopping() const;

    const HttpSite &m_site;
    const ServiceClock &m_clock;
    std::chrono::milliseconds m_requestTimeout;
    QTcpSocket m_socket;
    QByteArray m_input;
    bool m_isHead = false;
};
