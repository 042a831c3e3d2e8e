/*
 * Derives and checks salted digests. derive() keeps the salt and iteration count beside the
 * digest, and matches() recomputes with those stored values, so older hashes stay checkable when
 * the default count changes.
 */
#include "stores/PasswordHash.h"

#include <QPasswordDigestor>
#include <QRandomGenerator>

#include <array>
#include <utility>

PasswordHash::PasswordHash(QByteArray salt, int iterations, QByteArray digest)
    : m_salt(std::move(salt))
    , m_iterations(iterations)
    , m_digest(std::move(digest))
{
}

PasswordHash PasswordHash::derive(const QString &cipherText, int iterations)
{
    // 16 bytes of salt are drawn as four 32-bit words.
    std::array<quint32, SaltLength / sizeof(quint32)> words{};
    QRandomGenerator::system()->fillRange(words.data(), static_cast<qsizetype>(words.size()));
    const QByteArray salt(reinterpret_cast<const char *>(words.data()), SaltLength);
    return PasswordHash(salt, iterations, compute(cipherText, salt, iterations));
}

bool PasswordHash::matches(const QString &cipherText) const
{
    // Zero iterations derive an empty key, which would equal an empty digest; this keeps a
    // default-constructed hash from matching.
    if (m_iterations <= 0 || m_digest.isEmpty())
        return false;
    return constantTimeEquals(compute(cipherText, m_salt, m_iterations), m_digest);
}

bool PasswordHash::constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    // A length mismatch sets a bit that the loop cannot clear: {1} and {1, 0} show no differing
    // byte after zero padding, yet compare unequal.
    unsigned difference = a.size() == b.size() ? 0U : 1U;
    const QByteArray &longer = a.size() >= b.size() ? a : b;
    for (qsizetype i = 0; i < longer.size(); ++i) {
        const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : 0);
        const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : 0);
        difference |= static_cast<unsigned>(x ^ y);
    }
    return difference == 0;
}

QByteArray PasswordHash::compute(const QString &cipherText, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, cipherText.toUtf8(), salt, iterations,
                                              DigestLength);
}
