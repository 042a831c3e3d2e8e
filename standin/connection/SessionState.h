#pragma once

#include <QHostAddress>
#include <QString>

// What a connection has established by signing in.
struct SessionState
{
    // The account CheckUser last accepted on this connection; empty when
    // none did or the last attempt failed.
    QString signedInAccount;
    // Where the connection comes from.
    QHostAddress peer;

    // Throws Exception unless the connection is signed in as userName.
    void require(const QString &userName) const;
};
