#include "HttpFetch.h"

#include "NetworkWaits.h"

#include <QEventLoop>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr QEventLoop::ProcessEventsFlags WaitFlags = QEventLoop::ExcludeUserInputEvents;

QNetworkRequest requestFor(const QUrl &url)
{
    QNetworkRequest request(url);
    // The original program's HTTP client sent these two, so the vendor's
    // site keeps seeing the client it always saw.
    request.setRawHeader("Accept", "text/html, */*");
    request.setRawHeader("User-Agent", "Mozilla/3.0 (compatible; Indy Library)");
    // The file exactly as the site stores it: no transparent decompression.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setMaximumRedirectsAllowed(HttpFetch::MaxRedirects);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    return request;
}

} // namespace

HttpFetchError::HttpFetchError(Kind aKind, const QString &aMessage)
    : Exception(aMessage)
    , FKind(aKind)
{
}

HttpFetch::HttpFetch(std::chrono::milliseconds aTimeout)
    : FTimeout(aTimeout)
{
    // The vendor's site is always reached directly, whatever the
    // workstation's proxy settings say.
    FHttp.setProxy(QNetworkProxy::NoProxy);
    FHttp.setCookieJar(new QNetworkCookieJar(&FHttp));
    FHttp.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

QByteArray HttpFetch::get(const QString &anUrl)
{
    const QUrl url(anUrl);
    if (!url.isValid() || (url.scheme() != u"http"_s && url.scheme() != u"https"_s))
        throw HttpFetchError(HttpFetchError::Kind::Refused, u"Not an http address: "_s + anUrl);

    const std::unique_ptr<QNetworkReply> reply(FHttp.get(requestFor(url)));
    QByteArray body;
    bool timedOut = false;
    bool answered = false;
    QEventLoop loop;
    QTimer silence;
    silence.setSingleShot(true);
    silence.setInterval(FTimeout);
    QObject::connect(&silence, &QTimer::timeout, reply.get(), [&timedOut, &reply] {
        timedOut = true;
        reply->abort();
    });
    const auto heard = [&silence, &answered] {
        answered = true;
        silence.start();
    };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &silence, heard);
    QObject::connect(reply.get(), &QNetworkReply::redirected, &silence, heard);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &silence, [&body, &reply, &heard] {
        body += reply->readAll();
        heard();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    silence.start();
    if (!reply->isFinished()) {
        const NetworkWaits::Scope waiting;
        loop.exec(WaitFlags);
    }
    body += reply->readAll();

    using enum HttpFetchError::Kind;
    const HttpFetchError::Kind broken = answered ? Lost : Unreachable;
    if (timedOut)
        throw HttpFetchError(broken, u"No answer from "_s + anUrl);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString statusText = u"HTTP status "_s + QString::number(status) + u" from "_s + anUrl;
    if (status == 404 || status == 410)
        throw HttpFetchError(NotFound, statusText);
    if (status == 0)
        throw HttpFetchError(broken, reply->errorString());
    // Only a 2xx answer carries the file; a 3xx that was not followed, for
    // one, carries none.
    if (status < 200 || status >= 300)
        throw HttpFetchError(Refused, statusText);
    if (reply->error() != QNetworkReply::NoError)
        throw HttpFetchError(Lost, reply->errorString());
    return body;
}

void HttpFetch::save(const QString &aFileName, const QByteArray &aBody)
{
    // QSaveFile writes a temporary file beside the target and renames it
    // over the target on commit; anything less removes the temporary file.
    QSaveFile file(aFileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(aBody) != aBody.size() || !file.commit())
        throw Exception(u"Cannot write "_s + aFileName + u": "_s + file.errorString());
}

void HttpFetch::pause(std::chrono::milliseconds aDelay)
{
    QEventLoop loop;
    QTimer::singleShot(aDelay, &loop, &QEventLoop::quit);
    loop.exec(WaitFlags);
}

void HttpFetch::download(const QString &anUrl, const QString &aFileName)
{
    const QByteArray body = get(anUrl);
    pause(SettleDelay);
    save(aFileName, body);
    pause(SettleDelay);
}
