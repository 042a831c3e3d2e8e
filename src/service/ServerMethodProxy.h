#pragma once

#include <QString>

#include <memory>

class DbxCommand;
class DbxConnection;

// What the three server-method proxies share: the connection they were
// made on (not owned, never closed by them) and commands created on first
// use and prepared once.
class ServerMethodProxy
{
public:
    ServerMethodProxy(DbxConnection *ADBXConnection, bool AInstanceOwner);
    ~ServerMethodProxy();
    ServerMethodProxy(const ServerMethodProxy &) = delete;
    ServerMethodProxy &operator=(const ServerMethodProxy &) = delete;

protected:
    DbxCommand &command(std::unique_ptr<DbxCommand> &slot, const char *methodText);

    DbxConnection *FDBXConnection;
    bool FInstanceOwner;
};
