#include "service/TUpdateRuleClient.h"

#include "service/datasnap/DbxCommand.h"
#include "service/datasnap/StreamSource.h"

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
    // A service that answers before it has asked for every byte has not
    // stored the archive, whatever its answer says.
    return aFileData.remaining() == 0 && call.getBoolean(1);
}
