/*
 * Checks the connection once at construction, then builds commands on it when they are first asked
 * for.
 */
#include "service/ServerMethodProxy.h"

#include "common/Exception.h"

#include "service/datasnap/DbxCommand.h"

using namespace Qt::StringLiterals;

ServerMethodProxy::ServerMethodProxy(DbxConnection *ADBXConnection, bool AInstanceOwner)
    : FDBXConnection(ADBXConnection)
    , FInstanceOwner(AInstanceOwner)
{
    if (!FDBXConnection)
        throw Exception(u"Connection cannot be nil.  Make sure the connection has been opened."_s);
}

ServerMethodProxy::~ServerMethodProxy() = default;

DbxCommand &ServerMethodProxy::command(std::unique_ptr<DbxCommand> &slot, const char *methodText)
{
    // The caller keeps the slot, one for each method: once it is filled, methodText is no longer
    // looked at.
    if (!slot) {
        slot = std::make_unique<DbxCommand>(*FDBXConnection, QString::fromLatin1(methodText));
        slot->prepare();
    }
    return *slot;
}
