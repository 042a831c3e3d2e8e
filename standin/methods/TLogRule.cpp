#include "methods/TLogRule.h"

#include "connection/SessionState.h"
#include "methods/UploadLogPacket.h"
#include "program/ServiceContext.h"
#include "stores/UploadLog.h"

TLogRule::TLogRule(MethodScope scope)
    : m_scope(scope)
{
}

void TLogRule::GetTodayUploadTimes(const QString &aUserName, int &oAutoCount, int &oHandCount)
{
    m_scope.session.require(aUserName);
    const UploadLog::DayCounts counts
        = UploadLog(m_scope.database).countOn(m_scope.session.signedInAccount, m_scope.context.clock->now().date());
    oAutoCount = counts.automatic;
    oHandCount = counts.manual;
}

QByteArray TLogRule::GetVByUserName(const QString &aUserName)
{
    m_scope.session.require(aUserName);
    return UploadLogPacket::write(UploadLog(m_scope.database).entriesOf(m_scope.session.signedInAccount));
}
