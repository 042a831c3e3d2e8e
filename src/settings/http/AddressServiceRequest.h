#pragma once

#include <QString>

// The vendor's address service: its three requests and the shape of its
// replies. Every reply is an XML document <html><body>answer</body></html>;
// the answer is the body element's text.
namespace AddressServiceRequest {

// Where each reply is put before it is read: a file in the process's
// current directory, as the original program did.
inline constexpr char16_t ReplyFile[] = u"123.XML";

// A reply holds one address and a path; anything much larger is not one.
inline constexpr qint64 MaxReplyBytes = 16 * 1024;

// The address published for an account.
QString lookup(const QString &aPath, const QString &aID, const QString &aPwd);
// The caller's own public address as the service sees it.
QString ownAddress(const QString &aPath);
// Publishes the caller's address with aFile for an account.
QString publish(const QString &aPath, const QString &aID, const QString &aPwd, const QString &aFile);

// The trimmed text of the single /html/body element of the XML file, or
// empty when the file is missing, is not well-formed XML or has no such
// element.
QString answerIn(const QString &aFileName);

} // namespace AddressServiceRequest
