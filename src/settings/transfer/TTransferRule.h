#pragma once

#include "settings/transfer/TTransferDM.h"

#include <QString>

// The two statements on the vendor's transfer database, table T_CLIENT:
// publishing this machine's address for an account, and reading what was
// published for it.
class TTransferRule
{
public:
    explicit TTransferRule(const QString &programFile);

    // Stores aIP as the account's address. False with the reason in
    // oMessage when no row matched or the statement failed.
    bool UpdateIP(const QString &aClientID, const QString &aPassword, const QString &aIP, QString &oMessage) const;
    // The address published for the account (its first row's), or empty.
    // Throws Exception on a database error.
    QString GetIP(const QString &aClientID, const QString &aPassword) const;

private:
    TTransferDM TransferDM;
};
