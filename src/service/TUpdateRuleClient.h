#pragma once

#include "service/ServerMethodProxy.h"

#include <memory>

class StreamSource;

// TUpdateRule on the backup service: storing an upload.
class TUpdateRuleClient : public ServerMethodProxy
{
public:
    explicit TUpdateRuleClient(DbxConnection *ADBXConnection);
    TUpdateRuleClient(DbxConnection *ADBXConnection, bool AInstanceOwner);
    ~TUpdateRuleClient();

    // aFileData: the OleVariant stream of the upload record's change log,
    // read chunk by chunk while the call runs. True only when the service
    // took all of it and said it stored the upload.
    bool UpdateFile(StreamSource &aFileData);

private:
    std::unique_ptr<DbxCommand> FUpdateFileCommand;
};
