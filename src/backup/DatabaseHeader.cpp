#include "backup/DatabaseHeader.h"

#include <QFile>
#include <QtEndian>

namespace {

// Firebird's src/jrd/ods.h for ODS 11 (Firebird 2.x), 12 (3.0) and 13 (4.0,
// 5.0): the page header's type byte, then in header_page hdr_ods_version at
// 18, hdr_flags at 42 and hdr_end (where the clumplets end) at 66, in the
// byte order of the machine that wrote them (little-endian on x86, the only
// one we run on). The clumplets, <type> <length> <data>, start where the
// fixed part ends, which differs between the versions, as do their types.
constexpr char HeaderPageType = 1;
constexpr int OdsVersionOffset = 18;
constexpr quint16 OdsFirebirdFlag = 0x8000;
constexpr quint16 OldestOds = 11;
constexpr quint16 NewestOds = 13;
constexpr int FlagsOffset = 42;
constexpr int ClumpletsEndOffset = 66;
constexpr qint64 FixedBytes = 68;
// hdr_backup_mask and its states nbak_state_stalled and nbak_state_merge.
constexpr quint16 BackupMask = 0x0C00;
constexpr quint16 BackupStalled = 0x0400;
constexpr quint16 BackupMerge = 0x0800;
// HDR_SIZE, HDR_difference_file and HDR_backup_guid of each version.
struct Clumplets
{
    int start;
    char differenceFile;
    char backupId;
};
constexpr Clumplets Ods11{96, 12, 13};
constexpr Clumplets Ods12{132, 6, 7};
constexpr char ClumpletsEnd = 0;

struct Header
{
    quint16 ods = 0;
    quint16 flags = 0;
    QByteArray page;

    static std::optional<Header> of(const QString &file)
    {
        QFile database(file);
        if (!database.open(QIODevice::ReadOnly))
            return std::nullopt;
        Header header;
        header.page = database.read(FixedBytes);
        if (header.page.size() < FixedBytes || header.page[0] != HeaderPageType)
            return std::nullopt;
        header.ods = qFromLittleEndian<quint16>(header.page.constData() + OdsVersionOffset) & ~OdsFirebirdFlag;
        if (header.ods < OldestOds || header.ods > NewestOds)
            return std::nullopt;
        header.flags = qFromLittleEndian<quint16>(header.page.constData() + FlagsOffset);
        const quint16 end = qFromLittleEndian<quint16>(header.page.constData() + ClumpletsEndOffset);
        header.page += database.read(qMax<qint64>(0, end + 1 - FixedBytes));
        return header;
    }

    // The data of the first clumplet of one type.
    std::optional<QByteArray> clumplet(char Clumplets::*type) const
    {
        const Clumplets layout = ods == OldestOds ? Ods11 : Ods12;
        for (qsizetype at = layout.start; at + 1 < page.size() && page.at(at) != ClumpletsEnd;) {
            const auto length = static_cast<quint8>(page.at(at + 1));
            if (at + 2 + length > page.size())
                return std::nullopt;
            if (page.at(at) == layout.*type)
                return page.mid(at + 2, length);
            at += 2 + length;
        }
        return std::nullopt;
    }
};

} // namespace

DatabaseHeader::BackupLock DatabaseHeader::backupLockOf(const QString &file)
{
    const std::optional<Header> header = Header::of(file);
    if (!header)
        return BackupLock::Unreadable;
    switch (header->flags & BackupMask) {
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

QByteArray DatabaseHeader::backupIdOf(const QString &file)
{
    const std::optional<Header> header = Header::of(file);
    return header ? header->clumplet(&Clumplets::backupId).value_or(QByteArray()) : QByteArray();
}

QString DatabaseHeader::deltaFileOf(const QString &file)
{
    const std::optional<Header> header = Header::of(file);
    const std::optional<QByteArray> named = header ? header->clumplet(&Clumplets::differenceFile) : std::nullopt;
    return named && !named->isEmpty() ? QFile::decodeName(*named) : file + QStringLiteral(".delta");
}
