#pragma once

#include <QString>

// What a connection has established by signing in.
struct SessionState
{
    // The account CheckUser last accepted on this connection; empty when
    // none did or the last attempt failed.
    QString signedInAccount;

    // Throws Exception unless the connection is signed in as userName.
    void require(const QString &userName) const;
};
