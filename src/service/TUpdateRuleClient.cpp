#include "TUpdateRuleClient.h"

#include "DbxCommand.h"

TUpdateRuleClient::TUpdateRuleClient(DbxConnection *ADBXConnection)
    : TUpdateRuleClient(ADBXConnection, true)
{
}

TUpdateRuleClient::TUpdateRuleClient(DbxConnection *ADBXConnection, bool AInstanceOwner)
    : ServerMethodProxy(ADBXConnection, AInstanceOwner)
{
}

TUpdateRuleClient::~TUpdateRuleClient() = default;

bool TUpdateRuleClient::UpdateFile(StreamSource &aFileData)
{
    DbxCommand &call = command(FUpdateFileCommand, "TUpdateRule.UpdateFile");
    call.setStream(0, aFileData);
    call.execute();
    return call.getBoolean(1);
}
