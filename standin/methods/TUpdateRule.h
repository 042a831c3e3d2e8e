#pragma once

#include "methods/MethodScope.h"

#include <QByteArray>

#include <cstdint>

class DataPacketInput;
struct Account;
struct ReceivedUpload;

// The server class that stores an upload: the archive under the account's
// folder and a row in the upload log.
class TUpdateRule
{
public:
    // Manual and automatic uploads together.
    static constexpr int DailyUploads = 3;

    explicit TUpdateRule(MethodScope scope);

    // aFileData is the upload table's Delta, received by receive(). Every
    // refusal throws Exception with the text the client shows; nothing is
    // stored then.
    bool UpdateFile(ReceivedUpload &aFileData);
    // The same for a Delta held in memory.
    bool UpdateFile(const QByteArray &aFileData);
    // Reads the Delta as it arrives, the archive straight into a temporary
    // file in the account's folder. Before anything is read, refuses
    // (Exception) a connection that has not signed in and a packet the
    // account could never store.
    ReceivedUpload receive(DataPacketInput &packet);

    // The client's own test: megabytes rounded to four places (half to
    // even) above the limit. Comparing exactly instead would refuse an
    // archive the client had just found small enough.
    static bool exceedsLimit(std::int64_t bytes, std::int64_t limitSize);

    // What a packet holds beside the archive: its other fields, the
    // metadata, the change log's row status.
    static constexpr std::int64_t PacketAllowance = 1024 * 1024;

private:
    Account admit(std::int64_t packetBytes);
    Account signedInAccount(const ReceivedUpload &upload);
    void checkQuota(const Account &account, const ReceivedUpload &upload);
    void record(const Account &account, const ReceivedUpload &upload, const QString &storedPath);

    MethodScope m_scope;
};
