#pragma once

#include "connection/SignInThrottle.h"
#include "http/HttpRequest.h"
#include "http/HttpResponse.h"
#include "program/ServiceConfig.h"

#include <QHostAddress>

#include <memory>
#include <optional>

struct Account;
class HttpQuery;
class ServiceClock;
class ServiceDatabase;

// The vendor's address service, three ASP pages: a shop publishes where it
// can be reached (the address the service sees it at, followed by the
// text it sends, typically ':' and its database path), and its other
// machines look that up by account. Both take the account's name and its
// plain password, checked against the stored sign-in digest. Every answer
// is an HtmlPage with status 200, also when the account or password is
// wrong, as the vendor's pages answer. Password checks are slowed down as
// at sign-in (a SignInThrottle of the web side's own) and may wait long
// for their turn, so lookUp and publish belong on a thread of their own;
// any number of them may run at once.
class AddressService
{
public:
    AddressService(const ServiceConfig &config, const ServiceClock &clock);

    // get.asp?ClientID=&Password=: the published address and text, or empty.
    HttpResponse lookUp(const HttpRequest &request) const;
    // GetIP.asp: the caller's address.
    HttpResponse callerAddress(const HttpRequest &request) const;
    // update.asp?ClientID=&Password=&File=: "1" once stored, else "0". HEAD
    // is safe in HTTP, so it answers as GET would but stores nothing.
    HttpResponse publish(const HttpRequest &request) const;

    // IPv4 in dotted form also when it reached a dual-stack socket as an
    // IPv4-mapped IPv6 address.
    static QString addressText(const QHostAddress &peer);

private:
    // The account when the query names it with its password. Throws
    // ConnectionClosed when the thread is interrupted while waiting its turn.
    std::optional<Account> account(ServiceDatabase &database, const HttpQuery &query, const QHostAddress &peer) const;

    ServiceConfig m_config;
    const ServiceClock &m_clock;
    // Shared by the threads checking passwords, so no part of the const
    // look-up.
    std::unique_ptr<SignInThrottle> m_throttle = std::make_unique<SignInThrottle>();
};
