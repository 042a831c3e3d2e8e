/*
 * Gives one restore a random name stem in the target folder and cleans up by that stem. The
 * constructor first clears what dead restores left, then claims a new stem by locking its lock
 * file. A lock that can be acquired marks its files as abandoned, so the lock must be held until
 * the scratch files are gone.
 */
#include "backup/RestoreScratch.h"

#include "common/Exception.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace {

const QString Prefix = u".restore-"_s;
const QString LockSuffix = u".lock"_s;

QString randomStem()
{
    // Six of these follow the prefix. The array holds 62 characters and a closing zero, 63
    // elements, so bounded(62) yields 0 to 61 and never picks the zero.
    static constexpr char16_t Letters[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString stem = Prefix;
    for (int i = 0; i < 6; ++i)
        stem += QChar(Letters[QRandomGenerator::system()->bounded(static_cast<int>(std::size(Letters) - 1))]);
    return stem;
}

// Everything of one restore but its lock.
int removeScratchOf(const QDir &folder, const QString &stem)
{
    int removed = 0;
    const QStringList names = folder.entryList({stem + u".*"_s}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (name != stem + LockSuffix && QFile::remove(folder.filePath(name)))
            ++removed;
    }
    return removed;
}

} // namespace

RestoreScratch::RestoreScratch(const QString &folder, const Report &report)
    : m_folder(folder)
{
    if (const int removed = removeLeftovers(folder); removed > 0)
        report(u"已删除中断的恢复留下的 %1 个临时文件"_s.arg(removed));
    for (int attempt = 0; attempt < 16 && !m_lock; ++attempt) {
        const QString stem = randomStem();
        auto lock = std::make_unique<FileLock>(QDir(folder).filePath(stem + LockSuffix));
        switch (lock->tryLock()) {
        case FileLock::Outcome::Acquired:
            m_stem = stem;
            m_lock = std::move(lock);
            break;
        case FileLock::Outcome::HeldElsewhere:
            // This continue belongs to the for loop: another restore holds the stem, and the next
            // attempt draws a new one.
            continue;
        case FileLock::Outcome::Unavailable:
            throw Exception(u"无法在 %1 中写入：%2"_s.arg(folder, lock->errorString()));
        }
    }
    if (!m_lock)
        throw Exception(u"无法在 %1 中建立临时文件"_s.arg(folder));
}

RestoreScratch::~RestoreScratch()
{
    removeScratchOf(QDir(m_folder), m_stem);
    // Unlocked first: Windows removes no file that is open.
    m_lock->unlock();
    QFile::remove(m_lock->path());
}

QString RestoreScratch::path(const QString &kind) const
{
    return QDir(m_folder).filePath(m_stem + u'.' + kind);
}

int RestoreScratch::removeLeftovers(const QString &folder)
{
    const QDir dir(folder);
    int removed = 0;
    const QStringList locks = dir.entryList({Prefix + u"*"_s + LockSuffix}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : locks) {
        FileLock lock(dir.filePath(name));
        // A running restore holds its lock, so its files are passed over.
        if (lock.tryLock() != FileLock::Outcome::Acquired)
            continue;
        // ".restore-Ab3dE9.lock" gives the stem ".restore-Ab3dE9".
        removed += removeScratchOf(dir, name.chopped(LockSuffix.size()));
        lock.unlock();
        QFile::remove(dir.filePath(name));
    }
    return removed;
}
