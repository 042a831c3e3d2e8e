#include "HttpSiteServer.h"

#include "HttpRequest.h"
#include "HttpResponse.h"
#include "HttpSite.h"
#include "ResponseWriter.h"
#include "ServiceClock.h"

#include <QHttpServerRequest>
#include <QMetaEnum>
#include <QTcpSocket>

namespace {

// The path and query as sent, still percent-encoded (apart from letters,
// digits and "-._~", which mean the same either way), as the site's
// handlers expect them.
HttpRequest siteRequest(const QHttpServerRequest &request)
{
    HttpRequest ours;
    ours.method
        = QByteArray(QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(static_cast<int>(request.method())))
              .toUpper();
    ours.path = request.url().path(QUrl::FullyEncoded).toLatin1();
    ours.query = request.url().query(QUrl::FullyEncoded).toLatin1();
    ours.body = request.body();
    ours.peer = request.remoteAddress();
    return ours;
}

} // namespace

HttpSiteServer::HttpSiteServer(const HttpSite &site, const ServiceClock &clock)
    : m_site(site)
    , m_clock(clock)
{
}

bool HttpSiteServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // One request per connection. Whatever the client sends after it is
    // neither parsed nor answered, so no answer lands in the middle of this
    // one and nothing passes by the gate; nor is it kept.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
    socket->readAll();
    const HttpRequest ours = siteRequest(request);
    // Qt's responder would queue a whole file for sending at once, however
    // slowly the client reads, so the response is written here.
    ResponseWriter::send(socket, m_site.respond(ours), m_clock.now(), ours.method != "HEAD");
    return true;
}
