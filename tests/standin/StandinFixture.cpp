/*
 * Builds a service context over the fixture's own directory, with a clock that stands at Now until
 * a test sets it. Accounts go straight into the database the configuration names, without a
 * running service.
 */
#include "standin/StandinFixture.h"

#include "stores/AccountStore.h"
#include "stores/ServiceDatabase.h"

#include <QDir>

using namespace Qt::StringLiterals;

const QDateTime StandinFixture::Now(QDate(2026, 12, 11), QTime(21, 6, 16));

// The context shares the clock object, so setting it later also changes the time seen through the
// context.
StandinFixture::StandinFixture()
    : clock(std::make_shared<FixedClock>(Now))
    , context{ServiceConfig::load(directory.path()), clock, {}, {}, {}}
{
}

Account StandinFixture::addAccount(const QString &name, const QString &password, std::int64_t limitSize,
                                   const QDate &expires)
{
    // The hash covers the cipher text a login sends, not the plain password.
    const Account account{name, u"张三超市"_s, limitSize, expires,
                          PasswordHash::derive(cipherText(name, password), 1000)};
    ServiceDatabase database(context.config.databasePath());
    AccountStore(database).save(account);
    return account;
}

QString StandinFixture::cipherText(const QString &name, const QString &password) const
{
    return Account::loginCipherText(name, password, context.config.cipherKey);
}

QString StandinFixture::archivePath(const QString &account, const QString &fileName) const
{
    return QDir(context.config.archiveDirectory()).filePath(account + u'/' + fileName);
}
