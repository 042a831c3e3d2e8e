/*
 * Runs the web side on its own thread and ties that thread's life to start and stop. start
 * launches serve and blocks on a promise until serve reports an error text or, with an empty one,
 * success. stop ends the event loop and joins the thread.
 */
#include "http/HttpServer.h"

#include "common/Exception.h"

#include "http/HttpGate.h"
#include "http/HttpSiteServer.h"

#include <QDir>
#include <QEventLoop>

#include <future>
#include <utility>

using namespace Qt::StringLiterals;

// m_site is built from m_config and *m_clock, so both must stay declared before it.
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
    // The thread uses m_site and the clock, so it must have ended before the members are
    // destroyed.
    stop();
}

void HttpServer::start(const QHostAddress &address, quint16 port)
{
    stop();
    // Made up front, so that whoever runs the service sees where the files go.
    if (!QDir().mkpath(m_config.downloadDirectory()))
        throw Exception(u"Cannot create the download directory "_s + m_config.downloadDirectory());
    std::promise<QString> bound;
    std::future<QString> failure = bound.get_future();
    std::unique_ptr<QThread> thread(QThread::create([this, address, port, &bound] { serve(address, port, bound); }));
    thread->start();
    if (const QString error = failure.get(); !error.isEmpty()) {
        // A QThread must not be destroyed while still running.
        thread->wait();
        throw Exception(u"Cannot listen on "_s + address.toString() + u':' + QString::number(port) + u": "_s + error);
    }
    m_thread = std::move(thread);
}

void HttpServer::serve(const QHostAddress &address, quint16 port, std::promise<QString> &bound)
{
    HttpSiteServer server(m_site, *m_clock);
    auto *gate = new HttpGate(*m_clock, m_requestTimeout);
    if (!gate->listen(address, port)) {
        bound.set_value(gate->errorString());
        delete gate;
        return;
    }
    // From here on the server owns the gate, and with it every connection.
    server.bind(gate);
    // Set before the promise, so the owner reads the real port once start returns, also when it
    // asked for port 0.
    m_address = gate->serverAddress();
    m_port = gate->serverPort();
    bound.set_value({});
    // After quit, server is destroyed on this thread and waits for its workers, so the wait in
    // stop covers them too.
    QEventLoop().exec();
}

void HttpServer::stop()
{
    if (!m_thread)
        return;
    m_thread->quit();
    m_thread->wait();
    m_thread.reset();
    m_address.clear();
    m_port = 0;
}
