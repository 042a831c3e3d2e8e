/*
 * Tests the password hash on its own first, then the cipher text a client logs in with, then the
 * account store over a database file. The hash kept with an account is made from that cipher text,
 * not from the plain password, so the store test recomputes it through the fixture before
 * matching. Each store test builds its own StandinFixture and opens the database through the path
 * in its configuration.
 */
#include "stores/AccountStore.h"
#include "stores/ServiceDatabase.h"

#include "standin/StandinFixture.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// PBKDF2-HMAC-SHA256 ("passwd", "salt", 1 iteration): RFC 7914 §11, the
// first 32 of its 64 bytes (one SHA-256 block).
TEST(StandinPasswordHash, IsPbkdf2Sha256)
{
    const PasswordHash known("salt", 1,
                             QByteArray::fromHex("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"));
    EXPECT_TRUE(known.matches(u"passwd"_s));
    EXPECT_FALSE(known.matches(u"Passwd"_s));
    // A hash that was never set matches nothing, not even the empty password.
    EXPECT_FALSE(PasswordHash().matches(QString()));
}

TEST(StandinPasswordHash, SaltsEveryDigestAfresh)
{
    const PasswordHash first = PasswordHash::derive(u"D294D2FF1FD97EA1"_s, 10);
    const PasswordHash second = PasswordHash::derive(u"D294D2FF1FD97EA1"_s, 10);
    EXPECT_EQ(first.salt().size(), PasswordHash::SaltLength);
    EXPECT_EQ(first.digest().size(), PasswordHash::DigestLength);
    // Password and iteration count are the same in both calls, so only a fresh salt can make the
    // digests differ.
    EXPECT_NE(first.salt(), second.salt());
    EXPECT_NE(first.digest(), second.digest());
    EXPECT_TRUE(first.matches(u"D294D2FF1FD97EA1"_s));
    EXPECT_TRUE(second.matches(u"D294D2FF1FD97EA1"_s));
    EXPECT_FALSE(first.matches(u"d2d7e44648539a47"_s));
    EXPECT_EQ(PasswordHash::derive(u"x"_s).iterations(), 100'000);
}

TEST(StandinPasswordHash, ComparesWholeValues)
{
    struct Case
    {
        QByteArray a, b;
        bool equal;
    };
    // The explicit length 3 keeps the bytes after the zero: a comparison that stopped there, as
    // strcmp does, would take "a\0b" for "a".
    for (const Case &c : {Case{"", "", true}, Case{"abc", "abc", true}, Case{"abc", "abd", false},
                          Case{"abc", "ab", false}, Case{"", "a", false}, Case{QByteArray("a\0b", 3), "a", false}})
        EXPECT_EQ(PasswordHash::constantTimeEquals(c.a, c.b), c.equal) << c.a.toHex().toStdString();
}

// Reference cipher texts: OpenSSL DES-ECB over the zero-padded bytes with
// the key "quilt" (as tests/fixtures/README.md makes them).
TEST(StandinAccount, ExpectsTheCipherTextOfPasswordAndName)
{
    // Two DES blocks of 8 bytes give 16 bytes, hence 32 hex digits in upper case.
    EXPECT_EQ(Account::loginCipherText(u"demo"_s, u"demo123"_s, u"quilt"_s), u"D294D2FF1FD97EA1ACAE4A4135333DBA"_s);
    EXPECT_EQ(Account::loginCipherText(u"shop01"_s, u"secret"_s, u"quilt"_s), u"9B7F25809D294E5D2D68538C3E3796C2"_s);
}

TEST(StandinAccountStore, SavesFindsReplacesAndRemoves)
{
    StandinFixture data;
    data.addAccount(u"shop02"_s, u"two"_s, 20 * 10'000, QDate(2027, 1, 31));
    data.addAccount(u"Shop01"_s, u"one"_s, 12'500);
    ServiceDatabase database(data.context.config.databasePath());
    AccountStore store(database);

    // The look-up ignores case, but the name comes back as it was saved.
    const std::optional<Account> found = store.find(u"SHOP01"_s);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, u"Shop01"_s);
    EXPECT_EQ(found->clientName, u"张三超市"_s);
    EXPECT_EQ(found->limitSize, 12'500);
    EXPECT_FALSE(found->expires.isValid());
    EXPECT_TRUE(found->password.matches(data.cipherText(u"Shop01"_s, u"one"_s)));
    EXPECT_EQ(store.find(u"shop02"_s)->expires, QDate(2027, 1, 31));
    EXPECT_FALSE(store.find(u"shop0"_s));

    // Saving under a name already present replaces that row, so the count stays at 2. Shop01 is
    // listed first although shop02 was added before it.
    Account replaced = *found;
    replaced.clientName = u"李四"_s;
    store.save(replaced);
    ASSERT_EQ(store.all().size(), 2U);
    EXPECT_EQ(store.all().front().clientName, u"李四"_s);
    EXPECT_EQ(store.all().back().name, u"shop02"_s);

    // The result tells whether there was a row to remove, so the second call returns false.
    EXPECT_TRUE(store.remove(u"shop01"_s));
    EXPECT_FALSE(store.remove(u"shop01"_s));
    EXPECT_EQ(store.all().size(), 1U);
}

TEST(StandinAccountStore, KeepsNeitherPasswordNorCipherText)
{
    StandinFixture data;
    data.addAccount(u"shop01"_s, u"Geheimnis-42"_s);
    const QString cipher = data.cipherText(u"shop01"_s, u"Geheimnis-42"_s);
    QFile file(data.context.config.databasePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    for (const QString &secret : {u"Geheimnis-42"_s, cipher, cipher.toLower()}) {
        EXPECT_FALSE(stored.contains(secret.toUtf8())) << secret.toStdString();
        // Each UTF-16 unit takes two bytes, hence size() * 2; this finds text that the UTF-8
        // search above would miss.
        EXPECT_FALSE(stored.contains(QByteArray(reinterpret_cast<const char *>(secret.utf16()), secret.size() * 2)));
    }
}

} // namespace
