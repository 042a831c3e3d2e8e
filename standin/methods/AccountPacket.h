#pragma once

#include "stores/Account.h"

#include <QByteArray>

#include <optional>

// The account record GetByUserName returns: f_username, F_CLIENTNAME and
// F_LIMITSIZE, one row for a known account and none for an unknown one.
class AccountPacket
{
public:
    static QByteArray write(const std::optional<Account> &account);

    static constexpr int LimitPrecision = 18;
    static constexpr int LimitPlaces = 2;
};
