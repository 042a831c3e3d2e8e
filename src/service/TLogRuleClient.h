#pragma once

#include "service/ServerMethodProxy.h"

#include <QByteArray>

#include <memory>
#include <optional>

// TLogRule on the backup service: the upload log and today's counts.
class TLogRuleClient : public ServerMethodProxy
{
public:
    explicit TLogRuleClient(DbxConnection *ADBXConnection);
    TLogRuleClient(DbxConnection *ADBXConnection, bool AInstanceOwner);
    ~TLogRuleClient();

    void GetTodayUploadTimes(const QString &aUserName, int &oAutoCount, int &oHandCount);
    // The account's upload log as a data packet; nullopt for a Null variant.
    std::optional<QByteArray> GetVByUserName(const QString &aUserName);

private:
    std::unique_ptr<DbxCommand> FGetTodayUploadTimesCommand;
    std::unique_ptr<DbxCommand> FGetVByUserNameCommand;
};
