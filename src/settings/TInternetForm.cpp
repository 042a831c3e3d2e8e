#include "TInternetForm.h"

#include "Exception.h"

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

const QString DownloadFailed = u"下载数据出错!"_s;

constexpr QEventLoop::ProcessEventsFlags WaitFlags = QEventLoop::ExcludeUserInputEvents;

} // namespace

TInternetForm::TInternetForm(std::chrono::milliseconds aTimeout)
    : FTimeout(aTimeout)
{
    // The vendor's site is always reached directly, whatever the
    // workstation's proxy settings say.
    FHttp.setProxy(QNetworkProxy::NoProxy);
    FHttp.setCookieJar(new QNetworkCookieJar(&FHttp));
    FHttp.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

bool TInternetForm::GetHttpFile(const QString &aLocalPathName, const QString &aRemotePathName, QString &oMsg)
{
    oMsg.clear();
    try {
        const QByteArray body = fetch(aRemotePathName);
        pause(SettleDelay);
        save(aLocalPathName, body);
        pause(SettleDelay);
        return true;
    } catch (const Exception &error) {
        oMsg = error.message();
        return false;
    }
}

QByteArray TInternetForm::fetch(const QString &aRemotePathName)
{
    const QUrl url(aRemotePathName);
    if (!url.isValid() || (url.scheme() != u"http"_s && url.scheme() != u"https"_s))
        throw Exception(DownloadFailed);
    QNetworkRequest request(url);
    // The original program's HTTP client sent these two, so the vendor's
    // site keeps seeing the client it always saw.
    request.setRawHeader("Accept", "text/html, */*");
    request.setRawHeader("User-Agent", "Mozilla/3.0 (compatible; Indy Library)");
    // The file exactly as the site stores it: no transparent decompression.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setMaximumRedirectsAllowed(MaxRedirects);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);

    const std::unique_ptr<QNetworkReply> reply(FHttp.get(request));
    QByteArray body;
    bool timedOut = false;
    QEventLoop loop;
    QTimer silence;
    silence.setSingleShot(true);
    silence.setInterval(FTimeout);
    QObject::connect(&silence, &QTimer::timeout, reply.get(), [&timedOut, &reply] {
        timedOut = true;
        reply->abort();
    });
    const auto heard = [&silence] { silence.start(); };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &silence, heard);
    QObject::connect(reply.get(), &QNetworkReply::redirected, &silence, heard);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &silence, [&body, &reply, &silence] {
        body += reply->readAll();
        silence.start();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    silence.start();
    if (!reply->isFinished())
        loop.exec(WaitFlags);
    body += reply->readAll();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Only a 2xx answer carries the file; a 3xx that was not followed, for
    // one, carries none.
    if (timedOut || reply->error() != QNetworkReply::NoError || status < 200 || status >= 300)
        throw Exception(DownloadFailed);
    return body;
}

void TInternetForm::save(const QString &aLocalPathName, const QByteArray &aBody)
{
    // QSaveFile writes a temporary file beside the target and renames it
    // over the target on commit; anything less removes the temporary file.
    QSaveFile file(aLocalPathName);
    if (!file.open(QIODevice::WriteOnly) || file.write(aBody) != aBody.size() || !file.commit())
        throw Exception(DownloadFailed);
}

void TInternetForm::pause(std::chrono::milliseconds aDelay)
{
    QEventLoop loop;
    QTimer::singleShot(aDelay, &loop, &QEventLoop::quit);
    loop.exec(WaitFlags);
}
