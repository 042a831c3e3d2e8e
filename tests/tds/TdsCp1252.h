#pragma once

#include <QByteArray>
#include <QString>

// Code page 1252, the character set of the collation the responder announces:
// the client converts VARCHAR parameters into it and VARCHAR columns out of
// it. Kept here rather than borrowed from the client's own code, so that a
// fault there cannot hide behind the same fault in its peer.
class TdsCp1252
{
public:
    static QString decode(const QByteArray &bytes);
    // Characters the code page lacks become '?', as a server stores them.
    static QByteArray encode(const QString &text);
};
