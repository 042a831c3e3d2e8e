#pragma once

#include "service/ServerMethodProxy.h"

#include <QByteArray>
#include <QDateTime>

#include <memory>
#include <optional>

// TClientRule on the backup service: sign-in, the account record, the
// service's clock.
class TClientRuleClient : public ServerMethodProxy
{
public:
    explicit TClientRuleClient(DbxConnection *ADBXConnection);
    TClientRuleClient(DbxConnection *ADBXConnection, bool AInstanceOwner);
    ~TClientRuleClient();

    bool CheckUser(const QString &aUser, const QString &aPassword, const QString &aHDid, QString &oMessage,
                   int &oRemainDay, QDateTime &aDate);
    // The account record as a data packet; nullopt for a Null variant.
    std::optional<QByteArray> GetByUserName(const QString &aUserName);
    QDateTime GetCurDateTime();

private:
    std::unique_ptr<DbxCommand> FGetByUserNameCommand;
    std::unique_ptr<DbxCommand> FCheckUserCommand;
    std::unique_ptr<DbxCommand> FGetCurDateTimeCommand;
};
