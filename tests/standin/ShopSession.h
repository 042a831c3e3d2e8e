#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// A shop's exchanges with the service as the client has them, for tests
// that need real uploads beside what they examine.
namespace ShopSession {

// CheckUser's parameter row for the account (shop01 unless named) with this password.
QByteArray checkUserRow(const QString &password, const QString &account = QStringLiteral("shop01"));
// The execute of UpdateFile with the first segment of stream inline and
// more to follow.
QByteArray uploadExecute(std::int64_t handle, const QByteArray &stream);
// Bytes that no compressor shrinks much, different for each seed.
QByteArray archiveBytes(qsizetype size, int seed);
// Signs in (password "secret") and uploads the archive in chunks of 1 MiB.
// Returns the reply's bytes in hex, or the error that ended it.
QString upload(quint16 port, const QString &fileName, const QByteArray &archive,
               const QString &account = QStringLiteral("shop01"));
// The same, but hangs up after sending this many chunks.
void uploadThenHangUp(quint16 port, const QString &fileName, const QByteArray &archive, const QString &account,
                      int chunks);
// The hex of the reply to an upload the service stored.
QString storedReply();

} // namespace ShopSession
