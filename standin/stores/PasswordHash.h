#pragma once

#include <QByteArray>
#include <QString>

// A salted PBKDF2-SHA256 digest of the cipher text a client sends as its
// login password. The service keeps only this: neither the password nor
// the cipher text (which the client would accept as a password) is stored.
class PasswordHash
{
public:
    static constexpr int DefaultIterations = 100'000;
    static constexpr int SaltLength = 16;
    static constexpr int DigestLength = 32;

    // Matches nothing.
    PasswordHash() = default;
    PasswordHash(QByteArray salt, int iterations, QByteArray digest);

    // A fresh random salt from the system's generator.
    static PasswordHash derive(const QString &cipherText, int iterations = DefaultIterations);
    // Compares in constant time, so the reply time tells nothing of the digest.
    bool matches(const QString &cipherText) const;

    const QByteArray &salt() const { return m_salt; }
    int iterations() const { return m_iterations; }
    const QByteArray &digest() const { return m_digest; }

    // Takes as long for any two values of one length.
    static bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

private:
    static QByteArray compute(const QString &cipherText, const QByteArray &salt, int iterations);

    QByteArray m_salt;
    int m_iterations = 0;
    QByteArray m_digest;
};
