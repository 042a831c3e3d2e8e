#include "HttpSiteServer.h"

#include "HttpRequest.h"
#include "HttpResponse.h"
#include "HttpSite.h"
#include "RequestGuard.h"
#include "ServiceClock.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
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
    HttpResponse response = m_site.respond(ours);
    const auto status = static_cast<QHttpServerResponder::StatusCode>(response.status);
    QHttpServerResponder responder = makeResponder(request, socket);
    if (response.file && ours.method != "HEAD") {
        QFile *file = response.file.release();
        // The responder lets go of the file once its last piece is queued
        // for sending.
        connect(file, &QObject::destroyed, socket, [socket] { RequestGuard::closeWhenWritten(socket); });
        // It names the file's length itself, and takes the other fields only
        // as a braced list, so they are named here rather than by fields().
        responder.write(file,
                        {{"Date", HttpResponse::date(m_clock.now())},
                         {"Content-Type", response.contentType},
                         {"Connection", "close"}},
                        status);
        return true;
    }
    responder.writeStatusLine(status);
    for (const auto &[name, value] : response.fields(m_clock.now()))
        responder.writeHeader(name, value);
    responder.writeBody(ours.method == "HEAD" ? QByteArray() : response.body);
    RequestGuard::closeWhenWritten(socket);
    return true;
}
