/*
 * Offers the remote log methods as typed calls: the user name goes in at position 0, the command
 * runs, and the results are read from position 1 on.
 */
#include "service/TLogRuleClient.h"

#include "service/datasnap/DbxCommand.h"

TLogRuleClient::TLogRuleClient(DbxConnection *ADBXConnection)
    : TLogRuleClient(ADBXConnection, true)
{
}

TLogRuleClient::TLogRuleClient(DbxConnection *ADBXConnection, bool AInstanceOwner)
    : ServerMethodProxy(ADBXConnection, AInstanceOwner)
{
}

// Defined here because unique_ptr needs the complete DbxCommand to delete the commands.
TLogRuleClient::~TLogRuleClient() = default;

void TLogRuleClient::GetTodayUploadTimes(const QString &aUserName, int &oAutoCount, int &oHandCount)
{
    DbxCommand &call = command(FGetTodayUploadTimesCommand, "TLogRule.GetTodayUploadTimes");
    call.setString(0, aUserName);
    call.execute();
    // Reached only if execute did not throw; otherwise the caller's counts stay unchanged.
    oAutoCount = call.getInt32(1);
    oHandCount = call.getInt32(2);
}

std::optional<QByteArray> TLogRuleClient::GetVByUserName(const QString &aUserName)
{
    DbxCommand &call = command(FGetVByUserNameCommand, "TLogRule.GetVByUserName");
    call.setString(0, aUserName);
    call.execute();
    return call.getVariant(1);
}
