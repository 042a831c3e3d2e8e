#pragma once

#include "MethodScope.h"

#include <QByteArray>

#include <cstdint>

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

    // aFileData is the upload table's Delta. Every refusal throws
    // Exception with the text the client shows; nothing is stored then.
    bool UpdateFile(const QByteArray &aFileData);
    // Before the upload's packet is pulled from the client: refuses
    // (Exception) a connection that has not signed in and a packet the
    // account could never store, so that neither costs the service its
    // memory. Returns the most the packet may hold.
    std::int64_t admitUpload(std::int64_t announcedBytes);

    // The client's own test: megabytes rounded to four places (half to
    // even) above the limit. Comparing exactly instead would refuse an
    // archive the client had just found small enough.
    static bool exceedsLimit(std::int64_t bytes, std::int64_t limitSize);

    // What a packet holds beside the archive: its other fields, the
    // metadata, the change log's row status.
    static constexpr std::int64_t PacketAllowance = 1024 * 1024;

private:
    Account signedInAccount(const ReceivedUpload &upload);
    void checkQuota(const Account &account, const ReceivedUpload &upload);
    void record(const Account &account, const ReceivedUpload &upload, const QString &storedPath);

    MethodScope m_scope;
};
