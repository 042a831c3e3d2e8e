/*
 * Guards work done for an account by matching names without regard to case.
 */
#include "connection/SessionState.h"

#include "common/Exception.h"

using namespace Qt::StringLiterals;

void SessionState::require(const QString &userName) const
{
    // Without the empty check, an empty userName would match a connection nobody signed in on.
    if (signedInAccount.isEmpty() || signedInAccount.compare(userName, Qt::CaseInsensitive) != 0)
        throw Exception(u"未登录或用户不符"_s);
}
