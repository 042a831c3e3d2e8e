#pragma once

#include "methods/MethodScope.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The server class of sign-in, the account record and the service time.
class TClientRule
{
public:
    // oRemainDay on refusal; the client opens its settings dialog for -2.
    static constexpr int UnknownUser = -1;
    static constexpr int WrongPassword = -2;
    static constexpr int Expired = -3;
    // oRemainDay of an account without an expiry date.
    static constexpr int NeverExpires = 9999;

    explicit TClientRule(MethodScope scope);

    // aPassword is the cipher text the client keeps; a success signs the
    // connection in as that account, a refusal signs it out.
    bool CheckUser(const QString &aUser, const QString &aPassword, const QString &aHDid, QString &oMessage,
                   int &oRemainDay, QDateTime &aDate);
    QByteArray GetByUserName(const QString &aUserName);
    QDateTime GetCurDateTime();

private:
    MethodScope m_scope;
};
