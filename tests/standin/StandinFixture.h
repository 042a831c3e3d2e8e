#pragma once

#include "program/ServiceContext.h"
#include "stores/Account.h"

#include "standin/FixedClock.h"
#include "support/HostDirectory.h"

#include <memory>

// A service's data directory with its configuration and a fixed clock
// (2026-12-11 21:06:16), for tests of the stand-in's pieces.
class StandinFixture
{
public:
    StandinFixture();

    // The password hash uses few iterations: the tests need no slow hashing.
    // The client name is 张三超市.
    Account addAccount(const QString &name, const QString &password, std::int64_t limitSize = 50 * 10'000,
                       const QDate &expires = {});
    QString cipherText(const QString &name, const QString &password) const;
    QString archivePath(const QString &account, const QString &fileName) const;

    HostDirectory directory;
    std::shared_ptr<FixedClock> clock;
    ServiceContext context;

    static const QDateTime Now;
};
