#pragma once

#include "stores/PublishedAddress.h"

#include <optional>

class ServiceDatabase;

// The address service's entries, one per account, kept with the accounts
// so that they outlive a restart and go when their account is removed.
class PublishedAddressStore
{
public:
    explicit PublishedAddressStore(ServiceDatabase &database);

    // Replaces what the account published before.
    void publish(const QString &account, const PublishedAddress &entry);
    std::optional<PublishedAddress> find(const QString &account);

private:
    ServiceDatabase &m_database;
};
