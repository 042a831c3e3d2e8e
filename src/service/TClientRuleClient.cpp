/*
 * Offers the remote class's methods as typed calls. Each method obtains its command by name
 * through the inherited command(), sets the inputs by position, executes, and only then reads the
 * results, which sit at the positions after the inputs.
 */
#include "service/TClientRuleClient.h"

#include "service/datasnap/DbxCommand.h"

TClientRuleClient::TClientRuleClient(DbxConnection *ADBXConnection)
    : TClientRuleClient(ADBXConnection, true)
{
}

TClientRuleClient::TClientRuleClient(DbxConnection *ADBXConnection, bool AInstanceOwner)
    : ServerMethodProxy(ADBXConnection, AInstanceOwner)
{
}

// Defined here because unique_ptr needs the complete DbxCommand to delete the commands.
TClientRuleClient::~TClientRuleClient() = default;

bool TClientRuleClient::CheckUser(const QString &aUser, const QString &aPassword, const QString &aHDid,
                                  QString &oMessage, int &oRemainDay, QDateTime &aDate)
{
    // Cleared first, so a call that throws leaves no message from an earlier sign-in.
    oMessage.clear();
    DbxCommand &call = command(FCheckUserCommand, "TClientRule.CheckUser");
    call.setString(0, aUser);
    call.setString(1, aPassword);
    call.setString(2, aHDid);
    call.execute();
    // Positions 3 to 5 are the out parameters and 6 is the return value.
    oMessage = call.getString(3);
    oRemainDay = call.getInt32(4);
    aDate = call.getDateTime(5);
    return call.getBoolean(6);
}

std::optional<QByteArray> TClientRuleClient::GetByUserName(const QString &aUserName)
{
    DbxCommand &call = command(FGetByUserNameCommand, "TClientRule.GetByUserName");
    call.setString(0, aUserName);
    call.execute();
    return call.getVariant(1);
}

QDateTime TClientRuleClient::GetCurDateTime()
{
    DbxCommand &call = command(FGetCurDateTimeCommand, "TClientRule.GetCurDateTime");
    call.execute();
    return call.getDateTime(0);
}
