#pragma once

#include <QAbstractHttpServer>

struct HttpRequest;
class HttpSite;
class ServiceClock;

// Qt's HTTP server answering every request from the site: it parses the
// request its gate has admitted, and writes the site's response, the
// body from memory or streamed from its file, and then closes the
// connection. An answer that may take long is made on a thread of its
// own, so that everyone else is served meanwhile.
class HttpSiteServer final : public QAbstractHttpServer
{
public:
    HttpSiteServer(const HttpSite &site, const ServiceClock &clock);
    // Waits for the answers still being made, interrupting their waits.
    ~HttpSiteServer() override;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    // Never called: the site answers every request, if only with a 404.
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override { }

private:
    void answerAside(const HttpRequest &request, QTcpSocket *socket);

    const HttpSite &m_site;
    const ServiceClock &m_clock;
};
