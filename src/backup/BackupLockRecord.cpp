#include "backup/BackupLockRecord.h"

#include "platform/CheckedSaveFile.h"

#include <QFile>

#include <utility>

using namespace Qt::StringLiterals;

BackupLockRecord::BackupLockRecord(QString path)
    : m_path(std::move(path))
{
}

void BackupLockRecord::write(const Lock &lock) const
{
    CheckedSaveFile::save(m_path, (lock.connection + u'\n' + lock.file + u'\n').toUtf8());
}

std::optional<BackupLockRecord::Lock> BackupLockRecord::read() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (lines.size() < 2 || lines[0].isEmpty())
        return std::nullopt;
    return Lock{lines[0], lines[1]};
}

void BackupLockRecord::remove() const
{
    QFile::remove(m_path);
}
