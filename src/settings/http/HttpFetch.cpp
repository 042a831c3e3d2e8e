/*
 * Fetches an http or https address in a call that holds its caller while a local event loop keeps
 * running. The streaming get() sends the request and leaves the waiting, the limits and the
 * feeding of the sink to an HttpReceiver; then it turns how the receiver ended, and after that the
 * reply's own state, into an exception or a normal return. The other get() collects the pieces in
 * memory, while download() writes them to a CheckedSaveFile that it commits only once get() has
 * returned.
 */
#include "settings/http/HttpFetch.h"

#include "platform/CheckedSaveFile.h"

#include "settings/http/HttpReceiver.h"

#include <QEventLoop>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSslError>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// For pause(), which is static and so does not heed m_userInput; clicks and keys made meanwhile
// are held back, not dropped.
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
    , m_kind(aKind)
{
}

HttpSecureConnectionError::HttpSecureConnectionError(const QString &aHost, const QString &aCertificateProblem)
    : HttpFetchError(
        Kind::Unreachable,
        aCertificateProblem.isEmpty()
            ? u"无法与 %1 建立加密连接（TLS 握手失败）：服务器使用的加密协议版本本机的 Windows 不支持"
              u"（Windows 7 最高支持 TLS 1.2）。请联系软件服务商，让服务器也提供 TLS 1.2。"_s.arg(aHost)
            : u"无法与 %1 建立加密连接（TLS）：服务器的证书不受本机信任（%2）。"_s.arg(aHost, aCertificateProblem))
{
}

HttpFetch::HttpFetch(std::chrono::milliseconds aSilence, std::chrono::milliseconds aDeadline)
    : m_silence(aSilence)
    , m_deadline(aDeadline)
{
    // The vendor's site is always reached directly, whatever the
    // workstation's proxy settings say.
    m_http.setProxy(QNetworkProxy::NoProxy);
    m_http.setCookieJar(new QNetworkCookieJar(&m_http));
    m_http.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

HttpFetch &HttpFetch::allowingUserInput()
{
    m_userInput = true;
    return *this;
}

QByteArray HttpFetch::get(const QString &anUrl, qint64 aMaxBytes)
{
    // If the streaming get() throws, the part collected so far is dropped: the caller gets a whole
    // body or none.
    QByteArray body;
    get(anUrl, aMaxBytes, [&body](const QByteArray &aPiece) { body += aPiece; });
    return body;
}

void HttpFetch::get(const QString &anUrl, qint64 aMaxBytes, const Sink &aSink)
{
    const QUrl url(anUrl);
    if (!url.isValid() || (url.scheme() != u"http"_s && url.scheme() != u"https"_s))
        throw HttpFetchError(HttpFetchError::Kind::Refused, u"Not an http address: "_s + anUrl);

    // Declared before the receiver, which holds a reference to it and so has to be destroyed
    // first.
    const std::unique_ptr<QNetworkReply> reply(m_http.get(requestFor(url)));
    // A handshake that fails after these failed over the certificate;
    // without them, over the protocol.
    QString certificateProblem;
    QObject::connect(reply.get(), &QNetworkReply::sslErrors, reply.get(),
                     [&certificateProblem](const QList<QSslError> &anErrors) {
                         // Only noted: as ignoreSslErrors() is not called, Qt still fails the
                         // handshake, and the check for that error below uses this text.
                         if (!anErrors.isEmpty())
                             certificateProblem = anErrors.first().errorString();
                     });
    HttpReceiver received(*reply, m_silence, aMaxBytes, aSink);
    received.run(m_deadline, m_userInput);
    // Looked at before reply->error(), since a reply that was broken off has been aborted and
    // would only report a cancelled operation. What the sink threw comes out as a plain Exception,
    // not as an HttpFetchError.
    if (received.end() == HttpReceiver::End::SinkFailed)
        throw received.sinkError();
    if (received.end() != HttpReceiver::End::Finished)
        throw brokenOff(received, anUrl, aMaxBytes);

    if (reply->error() == QNetworkReply::SslHandshakeFailedError)
        throw HttpSecureConnectionError(url.host(), certificateProblem);
    using enum HttpFetchError::Kind;
    // Without an HTTP status the attribute is missing and toInt() gives 0, which the check for 0
    // below relies on.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString statusText = u"HTTP status "_s + QString::number(status) + u" from "_s + anUrl;
    if (status == 404 || status == 410)
        throw HttpFetchError(NotFound, statusText);
    if (status == 0)
        throw HttpFetchError(received.answered() ? Lost : Unreachable, reply->errorString());
    // Only a 2xx answer carries the file; a 3xx that was not followed, for
    // one, carries none.
    if (status < 200 || status >= 300)
        throw HttpFetchError(Refused, statusText);
    // A 2xx status came but the transfer failed later, for example when the connection closed
    // mid-body; the sink may already have taken pieces.
    if (reply->error() != QNetworkReply::NoError)
        throw HttpFetchError(Lost, reply->errorString());
}

HttpFetchError HttpFetch::brokenOff(const HttpReceiver &aReceived, const QString &anUrl, qint64 aMaxBytes) const
{
    using enum HttpFetchError::Kind;
    if (aReceived.end() == HttpReceiver::End::TooLarge)
        return HttpFetchError(TooLarge,
                              u"The answer from "_s + anUrl + u" is larger than the expected "_s
                                  + QString::number(aMaxBytes) + u" bytes"_s);
    // Silence before any header is Unreachable, silence in the middle of the body is Lost; running
    // out of time is split the same way.
    const HttpFetchError::Kind broken = aReceived.answered() ? Lost : Unreachable;
    if (aReceived.end() == HttpReceiver::End::Overdue)
        return HttpFetchError(
            broken, u"No complete answer within "_s + QString::number(m_deadline.count()) + u" ms from "_s + anUrl);
    // Silent is what is left here: get() deals with SinkFailed and Finished itself.
    return HttpFetchError(broken, u"No answer from "_s + anUrl);
}

void HttpFetch::save(const QString &aFileName, const QByteArray &aBody)
{
    CheckedSaveFile::save(aFileName, aBody);
}

void HttpFetch::pause(std::chrono::milliseconds aDelay)
{
    QEventLoop loop;
    QTimer::singleShot(aDelay, &loop, &QEventLoop::quit);
    loop.exec(WaitFlags);
}

void HttpFetch::download(const QString &anUrl, const QString &aFileName, qint64 aMaxBytes)
{
    // Made with the first piece: an answer that never comes leaves nothing
    // behind, not even for a moment.
    std::optional<CheckedSaveFile> file;
    get(anUrl, aMaxBytes, [&](const QByteArray &aPiece) {
        if (!file)
            file.emplace(aFileName);
        file->append(aPiece);
    });
    // The 300 ms here and again after the commit come on top of m_deadline, which bounds only the
    // request.
    pause(SettleDelay);
    if (!file)
        file.emplace(aFileName);
    // An empty 2xx body never reaches the sink, so the file may have been made just above, and
    // aFileName then ends up empty. When get() throws, control does not come here and nothing is
    // replaced.
    file->commit();
    pause(SettleDelay);
}
