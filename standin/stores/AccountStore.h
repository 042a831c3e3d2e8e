#pragma once

#include "stores/Account.h"

#include <optional>
#include <vector>

class ServiceDatabase;

// The service's accounts. Names are looked up without regard to ASCII
// case, as the vendor's database collation does.
class AccountStore
{
public:
    explicit AccountStore(ServiceDatabase &database);

    // Adds the account, or replaces the one of that name.
    void save(const Account &account);
    std::optional<Account> find(const QString &name);
    // Sorted by name.
    std::vector<Account> all();
    // False when there was no such account.
    bool remove(const QString &name);

private:
    ServiceDatabase &m_database;
};
