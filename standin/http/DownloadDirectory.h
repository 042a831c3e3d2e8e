#pragma once

#include "http/HttpResponse.h"

#include <QString>

// The vendor's download files: DIR/down/<name>, served by plain name. A
// name that could reach anything outside that one folder (a separator,
// "..", a link leading elsewhere) is answered as missing, so nobody
// learns what lies beyond it.
class DownloadDirectory
{
public:
    explicit DownloadDirectory(QString root);

    // encodedName is the rest of the path after "/down/", still
    // percent-encoded. A 200 with the open file, or a 404.
    HttpResponse get(const QByteArray &encodedName) const;

    // The decoded name, or an empty string when it is no plain file name.
    static QString plainName(const QByteArray &encodedName);

private:
    QString m_root;
};
