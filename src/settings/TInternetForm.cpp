/*
 * Downloads a file over HTTP and turns a thrown Exception into false plus a fixed message; the
 * address lookup builds on that download and reads its answer from a short-lived reply file.
 */
#include "TInternetForm.h"

#include "AddressServiceRequest.h"
#include "Exception.h"

#include <QFile>

using namespace Qt::StringLiterals;

TInternetForm::TInternetForm(std::chrono::milliseconds aTimeout)
    : FHttp(aTimeout)
{
}

bool TInternetForm::GetHttpFile(const QString &aLocalPathName, const QString &aRemotePathName, QString &oMsg)
{
    oMsg.clear();
    try {
        FHttp.download(aRemotePathName, aLocalPathName);
        return true;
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
    if (GetHttpFile(replyFile, AddressServiceRequest::lookup(aPath, aID, aPwd), message))
        answer = AddressServiceRequest::answerIn(replyFile);
    // Runs after a failed download too; removing a file that is not there does no harm.
    QFile::remove(replyFile);
    return answer;
}
