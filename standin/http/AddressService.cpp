/*
 * Answers the address pages from the query string and the peer's address. lookUp() and publish()
 * each open a ServiceDatabase of their own and go through account(), which puts the password check
 * between the throttle's admit() and settle(); callerAddress() needs neither. A query that cannot
 * be parsed gives a 400, while a refused account becomes ordinary page text.
 */
#include "http/AddressService.h"

#include "connection/PeerAddress.h"
#include "http/HtmlPage.h"
#include "http/HttpQuery.h"
#include "program/ServiceClock.h"
#include "stores/Account.h"
#include "stores/AccountStore.h"
#include "stores/PublishedAddressStore.h"
#include "stores/ServiceDatabase.h"

using namespace Qt::StringLiterals;

AddressService::AddressService(const ServiceConfig &config, const ServiceClock &clock)
    : m_config(config)
    , m_clock(clock)
{
}

HttpResponse AddressService::lookUp(const HttpRequest &request) const
{
    const std::optional<HttpQuery> query = HttpQuery::parse(request.query);
    if (!query)
        return HttpResponse::error(400);
    ServiceDatabase database(m_config.databasePath());
    const std::optional<Account> found = account(database, *query, request.peer);
    const std::optional<PublishedAddress> entry
        = found ? PublishedAddressStore(database).find(found->name) : std::nullopt;
    // An unknown account, a wrong password and an account that has published nothing all give the
    // same empty body.
    return HtmlPage::answer(entry ? entry->address + entry->file : QString());
}

HttpResponse AddressService::callerAddress(const HttpRequest &request) const
{
    return HtmlPage::answer(addressText(request.peer));
}

HttpResponse AddressService::publish(const HttpRequest &request) const
{
    const std::optional<HttpQuery> query = HttpQuery::parse(request.query);
    if (!query)
        return HttpResponse::error(400);
    const QString file = query->value(u"File"_s);
    ServiceDatabase database(m_config.databasePath());
    const std::optional<Account> found = account(database, *query, request.peer);
    // A text no page could carry would break every later look-up.
    if (!found || !HtmlPage::canCarry(file))
        return HtmlPage::answer(u"0"_s);
    // Stored under found->name, the key lookUp() searches by, and not under the name as the query
    // spelled it.
    if (request.method != "HEAD")
        PublishedAddressStore(database).publish(found->name, {addressText(request.peer), file, m_clock.now()});
    return HtmlPage::answer(u"1"_s);
}

QString AddressService::addressText(const QHostAddress &peer)
{
    return unmappedAddress(peer).toString();
}

std::optional<Account> AddressService::account(ServiceDatabase &database, const HttpQuery &query,
                                               const QHostAddress &peer) const
{
    const QString name = query.value(u"ClientID"_s);
    std::optional<Account> found = AccountStore(database).find(name);
    if (!found)
        return std::nullopt;
    // A client seen once as IPv4 and once as its IPv4-mapped form must share one host record, or
    // it would get two sets of free attempts.
    const QHostAddress host = unmappedAddress(peer);
    m_throttle->admit(found->name, host);
    // The digest is of the cipher text the client signs in with, formed
    // from the name as given, exactly as at sign-in.
    const bool matches
        = found->password.matches(Account::loginCipherText(name, query.value(u"Password"_s), m_config.cipherKey));
    // Comes before the early return, so that a wrong password is counted and its slot given back
    // too.
    m_throttle->settle(found->name, host, matches);
    if (!matches)
        return std::nullopt;
    return found;
}
