/*
 * Stores one lock as lines of text: connection and file first, by position, then the optional
 * facts, each behind its key.
 */
#include "backup/BackupLockRecord.h"

#include "platform/CheckedSaveFile.h"

#include <QFile>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The trailing space belongs to the key, so cutting off the key's length leaves just the value.
const QString AskedKey = u"asked "_s;
const QString BeforeKey = u"before "_s;
const QString IdKey = u"id "_s;

} // namespace

BackupLockRecord::BackupLockRecord(QString path)
    : m_path(std::move(path))
{
}

void BackupLockRecord::write(const Lock &lock) const
{
    QString text = lock.connection + u'\n' + lock.file + u'\n' + AskedKey
        + lock.asked.toUTC().toString(Qt::ISODateWithMs) + u'\n' + BeforeKey + QString::fromLatin1(lock.before.toHex())
        + u'\n';
    // No id line is written until the server has granted the lock, and read() then leaves id
    // empty.
    if (!lock.id.isEmpty())
        text += IdKey + QString::fromLatin1(lock.id.toHex()) + u'\n';
    CheckedSaveFile::save(m_path, text.toUtf8());
}

std::optional<BackupLockRecord::Lock> BackupLockRecord::read() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // Both leading lines must be there, and the connection must not be empty. Otherwise the note
    // counts as absent.
    if (lines.size() < 2 || lines[0].isEmpty())
        return std::nullopt;
    Lock lock{lines[0], lines[1], {}, {}, {}};
    // Keys may come in any order, and lines without a known key are skipped, such as the empty one
    // after the last newline.
    for (const QString &line : lines.mid(2)) {
        if (line.startsWith(AskedKey))
            lock.asked = QDateTime::fromString(line.mid(AskedKey.size()), Qt::ISODateWithMs);
        else if (line.startsWith(BeforeKey))
            lock.before = QByteArray::fromHex(line.mid(BeforeKey.size()).toLatin1());
        else if (line.startsWith(IdKey))
            lock.id = QByteArray::fromHex(line.mid(IdKey.size()).toLatin1());
    }
    return lock;
}

void BackupLockRecord::remove() const
{
    QFile::remove(m_path);
}
