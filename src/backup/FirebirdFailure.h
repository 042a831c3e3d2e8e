#pragma once

#include "backup/CommonUnt.h"

#include <QString>

// Why a Firebird tool failed, told from what it printed (Firebird's own
// messages, in English on every platform): damage in the database, or a
// cause outside it (the account, the server, the tool itself, a run past
// its deadline), which must never be reported to the owner as a damaged
// database.
class FirebirdFailure
{
public:
    enum class Cause {
        DatabaseDamaged,
        LoginRefused,
        NoRights,
        ServerUnreachable,
        DiskFull,
        NotStarted,
        Overdue,
        Other
    };

    // For a run that failed, or a gfix run that reported validation errors.
    static Cause of(const ToolOutcome &outcome);
    // The cause in the owner's words, as it follows "失败原因：".
    static QString reason(const ToolOutcome &outcome, const QString &tool);
};
