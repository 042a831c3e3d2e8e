/*
 * Turns HttpFetch's exceptions into a false return with a message for the user. GetInternetIP()
 * builds on GetHttpFile(): it downloads the service's reply to a file, reads the answer from it
 * and deletes it.
 */
#include "settings/http/TInternetForm.h"

#include "common/Exception.h"

#include "settings/http/AddressServiceRequest.h"

#include <QFile>

using namespace Qt::StringLiterals;

TInternetForm::TInternetForm(std::chrono::milliseconds aTimeout, std::chrono::milliseconds aDeadline)
    : FHttp(aTimeout, aDeadline)
{
}

bool TInternetForm::GetHttpFile(const QString &aLocalPathName, const QString &aRemotePathName, QString &oMsg,
                                qint64 aMaxBytes)
{
    oMsg.clear();
    // HttpSecureConnectionError derives from Exception, so its handler has to stand first or its
    // message would be lost.
    try {
        FHttp.download(aRemotePathName, aLocalPathName, aMaxBytes);
        return true;
    } catch (const HttpSecureConnectionError &error) {
        // Not the network's fault: what the owner can pass on to support.
        oMsg = u"下载数据出错!\r"_s + error.message();
        return false;
    } catch (const Exception &) {
        oMsg = u"下载数据出错!"_s;
        return false;
    }
}

QString TInternetForm::GetInternetIP(const QString &aID, const QString &aPwd, const QString &aPath)
{
    const QString replyFile = QString::fromUtf16(AddressServiceRequest::ReplyFile);
    QString message;
    QString answer;
    if (GetHttpFile(replyFile, AddressServiceRequest::lookup(aPath, aID, aPwd), message,
                    AddressServiceRequest::MaxReplyBytes))
        answer = AddressServiceRequest::answerIn(replyFile);
    // Done after a failure too, when an earlier file of that name may still be there, unread; the
    // caller just sees an empty answer.
    QFile::remove(replyFile);
    return answer;
}
