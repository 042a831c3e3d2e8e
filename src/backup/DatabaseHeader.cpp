#include "backup/DatabaseHeader.h"

#include <QFile>
#include <QtEndian>

namespace {

// Firebird's src/jrd/ods.h, the same for ODS 11 (Firebird 2.x), 12 (3.0)
// and 13 (4.0, 5.0): the page header's type byte, then in header_page
// hdr_ods_version at 18 and hdr_flags at 42, in the byte order of the
// machine that wrote them (little-endian on x86, the only one we run on).
constexpr qint64 HeaderBytes = 44;
constexpr char HeaderPageType = 1;
constexpr int OdsVersionOffset = 18;
constexpr quint16 OdsFirebirdFlag = 0x8000;
constexpr quint16 OldestOds = 11;
constexpr quint16 NewestOds = 13;
constexpr int FlagsOffset = 42;
// hdr_backup_mask and its states nbak_state_stalled and nbak_state_merge.
constexpr quint16 BackupMask = 0x0C00;
constexpr quint16 BackupStalled = 0x0400;
constexpr quint16 BackupMerge = 0x0800;

} // namespace

DatabaseHeader::BackupLock DatabaseHeader::backupLockOf(const QString &file)
{
    QFile database(file);
    if (!database.open(QIODevice::ReadOnly))
        return BackupLock::Unreadable;
    const QByteArray header = database.read(HeaderBytes);
    if (header.size() < HeaderBytes || header[0] != HeaderPageType)
        return BackupLock::Unreadable;
    const quint16 ods = qFromLittleEndian<quint16>(header.constData() + OdsVersionOffset) & ~OdsFirebirdFlag;
    if (ods < OldestOds || ods > NewestOds)
        return BackupLock::Unreadable;
    switch (qFromLittleEndian<quint16>(header.constData() + FlagsOffset) & BackupMask) {
    case 0:
        return BackupLock::None;
    case BackupStalled:
        return BackupLock::Held;
    case BackupMerge:
        return BackupLock::Merging;
    default:
        return BackupLock::Unreadable;
    }
}
