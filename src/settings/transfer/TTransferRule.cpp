/*
 * Writes and reads an account's address in T_CLIENT, with both statements matching on client ID
 * and password together. Values go in as bound parameters, so quotes in them cannot alter the SQL.
 * UpdateIP() turns an Exception into a message, whereas GetIP() lets it pass to the caller.
 */
#include "settings/transfer/TTransferRule.h"

#include "common/Exception.h"

#include <QVariant>

using namespace Qt::StringLiterals;

TTransferRule::TTransferRule(const QString &programFile)
    : TransferDM(programFile)
{
}

bool TTransferRule::UpdateIP(const QString &aClientID, const QString &aPassword, const QString &aIP,
                             QString &oMessage) const
{
    oMessage.clear();
    try {
        const int changed = TransferDM.ExecSQL(
            u"Update T_CLIENT set F_IP = :F_IP, F_LastDateTime = GetDate() Where F_ClientID = :F_ClientID and "
            "F_Password = :F_Password"_s,
            {{u":F_IP"_s, aIP}, {u":F_ClientID"_s, aClientID}, {u":F_Password"_s, aPassword}});
        // Zero means no row matched; -1, Qt's answer when the count is unknown, is reported as a
        // failure too.
        if (changed > 0)
            return true;
        oMessage = u"更新IP地址信息失败,可能该客户不存在，请检查！"_s;
    } catch (const Exception &error) {
        oMessage = error.message();
    }
    return false;
}

QString TTransferRule::GetIP(const QString &aClientID, const QString &aPassword) const
{
    const std::vector<QSqlRecord> rows
        = TransferDM.OpenSQL(u"Select * From T_CLIENT where F_ClientID = :F_ClientID and F_Password = :F_Password"_s,
                             {{u":F_ClientID"_s, aClientID}, {u":F_Password"_s, aPassword}});
    // A NULL F_IP also becomes an empty string, so callers cannot tell it from a missing account.
    return rows.empty() ? QString() : rows.front().value(u"F_IP"_s).toString();
}
