#pragma once

#include <QNetworkAccessManager>
#include <QString>

#include <chrono>

// The original program's download helper, a form it never showed: one
// HTTP client, used to fetch a file from the vendor's web site. The body
// is kept in memory until the transfer has ended well and only then put on
// disk, beside the target and renamed over it, so a broken transfer or a
// full disk never leaves a damaged file behind.
//
// While it waits the calling thread runs a local event loop, without user
// input: the window keeps painting and timers keep firing, but no click
// can start a second download in the middle of the first. Use it from the
// thread that made it. Cookies the site sets are kept for the object's
// life. Redirects are followed only to the same scheme, host and port.
class TInternetForm
{
public:
    // aTimeout: how long the site may stay silent (while connecting or
    // between two pieces of the answer) before the request is abandoned.
    explicit TInternetForm(std::chrono::milliseconds aTimeout = DefaultTimeout);

    // Fetches aRemotePathName (an http URL) and stores the body as
    // aLocalPathName, creating or replacing it. On failure oMsg says so in
    // the user's words and aLocalPathName is as it was.
    bool GetHttpFile(const QString &aLocalPathName, const QString &aRemotePathName, QString &oMsg);

    static constexpr std::chrono::seconds DefaultTimeout{30};
    // The original program pauses this long before and after writing the file.
    static constexpr std::chrono::milliseconds SettleDelay{300};
    static constexpr int MaxRedirects = 5;

private:
    // The body of a 2xx answer; throws Exception otherwise.
    QByteArray fetch(const QString &aRemotePathName);
    // Throws Exception when the file cannot be written.
    static void save(const QString &aLocalPathName, const QByteArray &aBody);
    static void pause(std::chrono::milliseconds aDelay);

    std::chrono::milliseconds FTimeout;
    QNetworkAccessManager FHttp;
};
