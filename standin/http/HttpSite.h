#pragma once

#include "http/AddressService.h"
#include "http/DownloadDirectory.h"
#include "http/HttpRequest.h"
#include "http/HttpResponse.h"

#include <functional>
#include <vector>

class ServiceClock;
struct ServiceConfig;

// What the service's web side answers, by path: a table of routes, each an
// exact path or a folder prefix with its handler. Paths compare without
// regard to case, as on the vendor's Windows web server. Shared by the
// web thread and the threads that check passwords, so handlers keep no
// state of their own but the address service's thread-safe throttle.
class HttpSite
{
public:
    HttpSite(const ServiceConfig &config, const ServiceClock &clock);
    // The routes' handlers point back at this object.
    HttpSite(const HttpSite &) = delete;
    HttpSite &operator=(const HttpSite &) = delete;

    // The answer to a parsed request; HEAD is answered as GET, its body
    // left out by the connection.
    HttpResponse respond(const HttpRequest &request) const;
    // Whether the answer may take long (a password is checked, with a slow
    // hash, perhaps after waiting its turn), so that it must be made
    // away from the thread that serves everyone.
    bool answersSlowly(const HttpRequest &request) const;

private:
    // rest: what follows a prefix route's path, or empty.
    using Handler = std::function<HttpResponse(const HttpRequest &request, const QByteArray &rest)>;
    struct Route
    {
        QByteArray path;
        bool isPrefix;
        bool checksPassword;
        Handler handler;
    };

    const Route *route(const QByteArray &path) const;

    DownloadDirectory m_downloads;
    AddressService m_addresses;
    std::vector<Route> m_routes;
};
