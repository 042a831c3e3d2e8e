/*
 * Downloads small files and talks to the address service, telling the user about failures in one
 * of two ways. Each public method comes as a pair: the plain one passes a null message pointer,
 * which makes report() show a dialog, and the NoMsgbox one clears the caller's string and passes
 * its address. Both run through fetch(); lookup() then parses the reply file, while publish() only
 * asks whether the request went through.
 */
#include "settings/http/TSetInternetForm.h"

#include "common/Exception.h"
#include "platform/AppMessageBox.h"

#include "settings/http/AddressServiceRequest.h"

#include <QFile>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The name is fixed and relative to the current directory, so lookups and publishes must run one
// after another or they would overwrite each other's reply.
QString replyFile()
{
    return QString::fromUtf16(AddressServiceRequest::ReplyFile);
}

} // namespace

TSetInternetForm::TSetInternetForm(AppMessageBox &aMessages, QString aWebSiteHost, std::chrono::milliseconds aTimeout,
                                   std::chrono::milliseconds aDeadline)
    : FMessages(aMessages)
    , FWebSiteHost(std::move(aWebSiteHost))
    , FHttp(aTimeout, aDeadline)
{
}

bool TSetInternetForm::GetHttpFile(const QString &aLocalPathName, const QString &aRemotePathName)
{
    return fetch(aLocalPathName, aRemotePathName, nullptr);
}

bool TSetInternetForm::GetHttpFileNoMsgbox(const QString &aLocalPathName, const QString &aRemotePathName,
                                           QString &oMessage)
{
    oMessage.clear();
    return fetch(aLocalPathName, aRemotePathName, &oMessage);
}

QString TSetInternetForm::GetInternetIP(const QString &aID, const QString &aPwd, const QString &aPath)
{
    return lookup(AddressServiceRequest::lookup(aPath, aID, aPwd), nullptr);
}

QString TSetInternetForm::GetInternetIPNoMsgbox(const QString &aID, const QString &aPwd, const QString &aPath,
                                                QString &oMessage)
{
    oMessage.clear();
    return lookup(AddressServiceRequest::lookup(aPath, aID, aPwd), &oMessage);
}

QString TSetInternetForm::GetLocalInternetIP(const QString &aPath)
{
    return lookup(AddressServiceRequest::ownAddress(aPath), nullptr);
}

QString TSetInternetForm::GetLocalInternetIPNoMsgbox(const QString &aPath, QString &oMessage)
{
    oMessage.clear();
    return lookup(AddressServiceRequest::ownAddress(aPath), &oMessage);
}

bool TSetInternetForm::SetInternetIP(const QString &aID, const QString &aPwd, const QString &aPath,
                                     const QString &aFile)
{
    return publish(AddressServiceRequest::publish(aPath, aID, aPwd, aFile), nullptr);
}

bool TSetInternetForm::SetInternetIPNoMsgbox(const QString &aID, const QString &aPwd, const QString &aPath,
                                             const QString &aFile, QString &oMessage)
{
    oMessage.clear();
    return publish(AddressServiceRequest::publish(aPath, aID, aPwd, aFile), &oMessage);
}

bool TSetInternetForm::fetch(const QString &aLocalPathName, const QString &aRemotePathName, QString *oMessage)
{
    // Only GetHttpFile can get here with a blank address. The service requests carry at least
    // their page name: an empty aPath gives "/GetIP.asp", which passes this test and is then
    // refused by HttpFetch for having no http scheme.
    if (aRemotePathName.trimmed().isEmpty()) {
        report(u"参数出错,请检查!"_s, oMessage);
        throw AbortException();
    }
    try {
        // The reply limit of 16 * 1024 = 16384 bytes holds for GetHttpFile as well; an answer of
        // 16385 bytes is broken off and counts as a failed download.
        FHttp.download(aRemotePathName, aLocalPathName, AddressServiceRequest::MaxReplyBytes);
        return true;
    } catch (const Exception &) {
        report(u"网络出错,下载失败。请检查您的电脑是否能正常上网(请打开网址"_s + FWebSiteHost + u"检查能否正常上网)"_s,
               oMessage);
        return false;
    }
}

void TSetInternetForm::report(const QString &aText, QString *oMessage)
{
    if (oMessage)
        *oMessage = aText;
    else
        FMessages.information(aText);
}

QString TSetInternetForm::lookup(const QString &aRemotePathName, QString *oMessage)
{
    QString answer;
    try {
        if (fetch(replyFile(), aRemotePathName, oMessage))
            answer = AddressServiceRequest::answerIn(replyFile());
    } catch (const Exception &) {
        answer.clear();
    }
    // Done once the answer has been read, and after a failure too, so no reply stays behind.
    QFile::remove(replyFile());
    return answer;
}

// True means a 2xx answer arrived and could be stored; the reply's text is not looked at.
bool TSetInternetForm::publish(const QString &aRemotePathName, QString *oMessage)
{
    const bool sent = fetch(replyFile(), aRemotePathName, oMessage);
    QFile::remove(replyFile());
    return sent;
}
