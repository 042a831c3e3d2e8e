#include "settings/http/AddressServiceRequest.h"

#include <QDomDocument>
#include <QFile>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Query values go percent-encoded (UTF-8), so that an account name or a
// path with '&', '#', '%' or a space cannot change the request.
QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

QString AddressServiceRequest::lookup(const QString &aPath, const QString &aID, const QString &aPwd)
{
    return aPath + u"/get.asp?ClientID="_s + encoded(aID) + u"&Password="_s + encoded(aPwd);
}

QString AddressServiceRequest::ownAddress(const QString &aPath)
{
    return aPath + u"/GetIP.asp"_s;
}

QString AddressServiceRequest::publish(const QString &aPath, const QString &aID, const QString &aPwd,
                                       const QString &aFile)
{
    return aPath + u"/update.asp?ClientID="_s + encoded(aID) + u"&Password="_s + encoded(aPwd) + u"&File="_s
        + encoded(aFile);
}

QString AddressServiceRequest::answerIn(const QString &aFileName)
{
    QFile file(aFileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QDomDocument document;
    // The parser reads the encoding from the XML declaration, as MSXML did.
    if (!document.setContent(&file))
        return {};
    const QDomElement root = document.documentElement();
    if (root.tagName() != u"html"_s)
        return {};
    return root.firstChildElement(u"body"_s).text().trimmed();
}
