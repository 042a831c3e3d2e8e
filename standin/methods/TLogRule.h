#pragma once

#include "methods/MethodScope.h"

#include <QByteArray>
#include <QString>

// The server class of the upload log; only the signed-in account's own.
class TLogRule
{
public:
    explicit TLogRule(MethodScope scope);

    // Today's uploads of each type, by the service's date.
    void GetTodayUploadTimes(const QString &aUserName, int &oAutoCount, int &oHandCount);
    QByteArray GetVByUserName(const QString &aUserName);

private:
    MethodScope m_scope;
};
