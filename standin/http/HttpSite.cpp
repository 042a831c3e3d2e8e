/*
 * Maps request paths to handlers through a table filled once in the constructor. respond and
 * answersSlowly both look paths up with route, so they agree on which handler a request reaches.
 * The table does not change afterwards, which keeps the returned Route pointers valid.
 */
#include "http/HttpSite.h"

#include "program/ServiceConfig.h"

HttpSite::HttpSite(const ServiceConfig &config, const ServiceClock &clock)
    : m_downloads(config.downloadDirectory())
    , m_addresses(config, clock)
{
    m_routes.push_back(
        {"/down/", true, false, [this](const HttpRequest &, const QByteArray &rest) { return m_downloads.get(rest); }});
    m_routes.push_back({"/get.asp", false, true, [this](const HttpRequest &request, const QByteArray &) {
                            return m_addresses.lookUp(request);
                        }});
    m_routes.push_back({"/GetIP.asp", false, false, [this](const HttpRequest &request, const QByteArray &) {
                            return m_addresses.callerAddress(request);
                        }});
    m_routes.push_back({"/update.asp", false, true, [this](const HttpRequest &request, const QByteArray &) {
                            return m_addresses.publish(request);
                        }});
}

HttpResponse HttpSite::respond(const HttpRequest &request) const
{
    const Route *found = route(request.path);
    // The path is checked before the method, so a POST to an unknown path gets 404, not 405.
    if (!found)
        return HttpResponse::error(404);
    if (request.method != "GET" && request.method != "HEAD") {
        HttpResponse refusal = HttpResponse::error(405);
        refusal.extraFields.emplaceBack("Allow", "GET, HEAD");
        return refusal;
    }
    // For "/down/a.zip" the prefix has 6 characters, so the handler gets "a.zip", still
    // percent-encoded.
    return found->handler(request, found->isPrefix ? request.path.mid(found->path.size()) : QByteArray());
}

bool HttpSite::answersSlowly(const HttpRequest &request) const
{
    const Route *found = route(request.path);
    // Other methods are refused by respond without running the handler, so they need no thread of
    // their own.
    return found && found->checksPassword && (request.method == "GET" || request.method == "HEAD");
}

const HttpSite::Route *HttpSite::route(const QByteArray &path) const
{
    for (const Route &candidate : m_routes) {
        // A prefix includes its closing slash: "/DOWN/a.zip" is cut to "/DOWN/" and matches, while
        // "/down" does not.
        const QByteArray compared = candidate.isPrefix ? path.left(candidate.path.size()) : path;
        if (compared.compare(candidate.path, Qt::CaseInsensitive) == 0)
            return &candidate;
    }
    return nullptr;
}
