#include "http/HttpSiteServer.h"

#include "connection/ConnectionClosed.h"
#include "http/HttpRequest.h"
#include "http/HttpResponse.h"
#include "http/HttpSite.h"
#include "http/ResponseWriter.h"
#include "program/ServiceClock.h"

#include <QHttpServerRequest>
#include <QMetaEnum>
#include <QTcpSocket>
#include <QThread>

#include <memory>
#include <optional>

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

HttpSiteServer::~HttpSiteServer()
{
    const QList<QThread *> workers = findChildren<QThread *>(Qt::FindDirectChildrenOnly);
    for (QThread *worker : workers)
        worker->requestInterruption();
    for (QThread *worker : workers)
        worker->wait();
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
    if (m_site.answersSlowly(ours)) {
        answerAside(ours, socket);
        return true;
    }
    // Qt's responder would queue a whole file for sending at once, however
    // slowly the client reads, so the response is written here.
    ResponseWriter::send(socket, m_site.respond(ours), m_clock.now(), ours.method != "HEAD");
    return true;
}

void HttpSiteServer::answerAside(const HttpRequest &request, QTcpSocket *socket)
{
    auto answer = std::make_shared<std::optional<HttpResponse>>();
    QThread *worker = QThread::create([this, request, answer] {
        try {
            *answer = m_site.respond(request);
        } catch (const ConnectionClosed &) {
            // Its connection is gone or the service stops: nobody to answer.
        }
    });
    worker->setParent(this);
    connect(worker, &QThread::finished, socket, [this, socket, answer, request] {
        if (*answer)
            ResponseWriter::send(socket, std::move(**answer), m_clock.now(), request.method != "HEAD");
        else
            socket->abort();
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // A client that hangs up frees the thread waiting for its turn.
    connect(socket, &QObject::destroyed, worker, &QThread::requestInterruption);
    worker->start();
}
