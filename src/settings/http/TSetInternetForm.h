#pragma once

#include "settings/http/HttpFetch.h"

#include <QString>

#include <chrono>

class AppMessageBox;

// The original program's address-service client, a form it never showed:
// the vendor's address service tells where an account's database was last
// published, tells the caller its own public address, and stores a newly
// published address. Each operation has a twin that puts its failure text
// into oMessage instead of a message box; oMessage is cleared first.
class TSetInternetForm
{
public:
    // aWebSiteHost: the vendor's web site, named in the network message.
    // aTimeout: how long the service may stay silent before a request
    // fails; aDeadline: how long a request may take in all.
    TSetInternetForm(AppMessageBox &aMessages, QString aWebSiteHost, std::chrono::milliseconds aTimeout,
                     std::chrono::milliseconds aDeadline);

    // Fetches aRemotePathName and stores the reply, of at most
    // AddressServiceRequest::MaxReplyBytes, as aLocalPathName. An empty URL
    // shows its message and throws AbortException.
    bool GetHttpFile(const QString &aLocalPathName, const QString &aRemotePathName);
    bool GetHttpFileNoMsgbox(const QString &aLocalPathName, const QString &aRemotePathName, QString &oMessage);

    // The address published for the account, or empty.
    QString GetInternetIP(const QString &aID, const QString &aPwd, const QString &aPath);
    QString GetInternetIPNoMsgbox(const QString &aID, const QString &aPwd, const QString &aPath, QString &oMessage);
    // This machine's public address as the service sees it, or empty.
    QString GetLocalInternetIP(const QString &aPath);
    QString GetLocalInternetIPNoMsgbox(const QString &aPath, QString &oMessage);
    // Publishes this machine's address with aFile; true when the request
    // went through (the reply is not read).
    bool SetInternetIP(const QString &aID, const QString &aPwd, const QString &aPath, const QString &aFile);
    bool SetInternetIPNoMsgbox(const QString &aID, const QString &aPwd, const QString &aPath, const QString &aFile,
                               QString &oMessage);

private:
    // oMessage null: failures go to the message box.
    bool fetch(const QString &aLocalPathName, const QString &aRemotePathName, QString *oMessage);
    void report(const QString &aText, QString *oMessage);
    // The answer of a lookup; any failure gives empty. The reply file is
    // removed whatever happened.
    QString lookup(const QString &aRemotePathName, QString *oMessage);
    bool publish(const QString &aRemotePathName, QString *oMessage);

    AppMessageBox &FMessages;
    QString FWebSiteHost;
    HttpFetch FHttp;
};
