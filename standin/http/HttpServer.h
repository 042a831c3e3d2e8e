#pragma once

#include "http/HttpSite.h"
#include "program/ServiceClock.h"
#include "program/ServiceConfig.h"

#include <QHostAddress>
#include <QThread>

#include <chrono>
#include <future>
#include <memory>

// The web side of the vendor's service, next to the DataSnap server: plain
// HTTP/1.1 on an address of its own, one request per connection. It
// serves the download files (see DownloadDirectory) and the address
// service (see AddressService) through Qt's HTTP server (HttpSiteServer)
// behind a gate of our own (HttpGate). It runs on a thread of its own with
// its own event loop, so it needs none from its owner.
class HttpServer
{
public:
    HttpServer(ServiceConfig config, std::shared_ptr<const ServiceClock> clock,
               std::chrono::milliseconds requestTimeout = DefaultRequestTimeout);
    ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    // Creates DIR/down when missing and binds the address; port 0 picks a
    // free one. Throws Exception when either fails.
    void start(const QHostAddress &address, quint16 port);
    // Closes the listener and every connection; waits for them to end.
    void stop();

    QHostAddress address() const { return m_address; }
    quint16 port() const { return m_port; }

    // How long a client may take to send its whole request.
    static constexpr std::chrono::seconds DefaultRequestTimeout{10};

private:
    // The thread's whole life: binds, reports, serves until stopped.
    void serve(const QHostAddress &address, quint16 port, std::promise<QString> &bound);

    ServiceConfig m_config;
    std::shared_ptr<const ServiceClock> m_clock;
    std::chrono::milliseconds m_requestTimeout;
    HttpSite m_site;
    std::unique_ptr<QThread> m_thread;
    QHostAddress m_address;
    quint16 m_port = 0;
};
