#pragma once

#include "settings/http/HttpFetch.h"

#include <QString>

#include <chrono>

// The original program's quiet download helper, a form it never showed:
// it reports a failure in an out parameter, never in a message box. The
// body goes into a temporary file beside the target as it arrives, which
// takes the target's place only once the transfer has ended well and every
// byte is on disk, so a broken transfer or a full disk never leaves a
// damaged file behind.
class TInternetForm
{
public:
    // aTimeout: how long the site may stay silent; aDeadline: how long a
    // request may take in all.
    explicit TInternetForm(std::chrono::milliseconds aTimeout = DefaultTimeout,
                           std::chrono::milliseconds aDeadline = DefaultDeadline);

    // Fetches aRemotePathName (an http URL) and stores the body, of at most
    // aMaxBytes, as aLocalPathName, creating or replacing it. On failure
    // oMsg says so in the user's words and aLocalPathName is as it was.
    bool GetHttpFile(const QString &aLocalPathName, const QString &aRemotePathName, QString &oMsg, qint64 aMaxBytes);
    // The address the address service at aPath has for the account, or empty.
    QString GetInternetIP(const QString &aID, const QString &aPwd, const QString &aPath);

    static constexpr std::chrono::seconds DefaultTimeout{30};
    static constexpr std::chrono::seconds DefaultDeadline{60};

private:
    HttpFetch FHttp;
};
