#pragma once

#include "stores/PasswordHash.h"

#include <QDate>
#include <QString>

#include <cstdint>

// An account of the service: who may sign in, the customer name the upload
// log shows, and the largest archive the account may upload.
struct Account
{
    QString name;
    QString clientName;
    // Megabytes as a Delphi Currency: scaled by 10 000.
    std::int64_t limitSize = 0;
    // The last day the account may sign in; null: it never expires.
    QDate expires;
    PasswordHash password;

    // What the client sends as its login password: the string cipher's
    // hex text of the password followed by the login name.
    static QString loginCipherText(const QString &name, const QString &password, const QString &cipherKey);
};
