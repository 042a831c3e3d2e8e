#include "HttpServer.h"

#include "AcceptThread.h"
#include "Exception.h"
#include "HttpConnectionThread.h"

#include <QDir>

#include <utility>

using namespace Qt::StringLiterals;

HttpServer::HttpServer(ServiceConfig config, std::shared_ptr<const ServiceClock> clock,
                       std::chrono::milliseconds requestTimeout)
    : m_config(std::move(config))
    , m_clock(std::move(clock))
    , m_requestTimeout(requestTimeout)
    , m_site(m_config, *m_clock)
{
}

HttpServer::~HttpServer()
{
    stop();
}

void HttpServer::start(const QHostAddress &address, quint16 port)
{
    stop();
    // Made up front, so that whoever runs the service sees where the files go.
    if (!QDir().mkpath(m_config.downloadDirectory()))
        throw Exception(u"Cannot create the download directory "_s + m_config.downloadDirectory());
    auto thread = std::make_unique<AcceptThread>(
        address, port, AcceptThread::Limits{.total = 64, .perAddress = 64, .makeRoom = false},
        [this](qintptr descriptor, std::shared_ptr<ConnectionStanding>) {
            return std::make_unique<HttpConnectionThread>(m_site, *m_clock, descriptor, m_requestTimeout);
        });
    thread->startListening();
    m_acceptThread = std::move(thread);
}

void HttpServer::stop()
{
    m_acceptThread.reset();
}

QHostAddress HttpServer::address() const
{
    return m_acceptThread ? m_acceptThread->boundAddress() : QHostAddress();
}

quint16 HttpServer::port() const
{
    return m_acceptThread ? m_acceptThread->boundPort() : 0;
}
