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

    // The client's own test: megabytes rounded to four places (half to
    // even) above the limit. Comparing exactly instead would refuse an
    // archive the client had just found small enough.
    static bool exceedsLimit(std::int64_t bytes, std::int64_t limitSize);

private:
    Account signedInAccount(const ReceivedUpload &upload);
    void checkQuota(const Account &account, const ReceivedUpload &upload);
    void record(const Account &account, const ReceivedUpload &upload, const QString &storedPath);

    MethodScope m_scope;
};
