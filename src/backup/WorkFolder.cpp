/*
 * Copies the database into a work file and guards the paths the job writes or deletes, so a work
 * file's name can never turn out to be the database's. The guards rest on sameFile, which asks the
 * file system rather than comparing path text. copyDatabase runs checkTarget first, then replaces
 * the target and moves the bytes through copyBytes, whose exceptions it passes on after removing
 * the partial copy. The object itself holds just the two paths.
 */
#include "backup/WorkFolder.h"

#include "common/Exception.h"
#include "common/QtCompat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr qint64 CopyChunk = 1024 * 1024;

// From UTF-16: Windows takes it as it is, and the C library's narrow code
// page there (936 in a Chinese shop) would name another file or none; on
// Linux it becomes UTF-8, as Qt names files there.
std::filesystem::path pathOf(const QString &file)
{
    return std::filesystem::path(file.toStdU16String());
}

void copyBytes(QFile &from, QFile &to, const QString &failure, const std::function<void()> &beforeEachPiece)
{
    QByteArray buffer(CopyChunk, Qt::Uninitialized);
    while (true) {
        // The hook also runs before the read that finds the end: a file of 2.5 MiB is read as 1,
        // 1, 0.5 and 0 MiB, so it runs four times.
        if (beforeEachPiece)
            beforeEachPiece();
        const qint64 count = from.read(buffer.data(), buffer.size());
        if (count < 0)
            throw Exception(failure + from.errorString());
        if (count == 0)
            return;
        // A write that meets a full disk stores what fits; the next one tells why.
        for (qint64 written = 0; written < count;) {
            const qint64 piece = to.write(buffer.constData() + written, count - written);
            if (piece <= 0)
                throw Exception(failure + u"Failure to write block: "_s + to.errorString());
            written += piece;
        }
    }
}

} // namespace

WorkFolder::WorkFolder(QString directory, QString database)
    : m_directory(std::move(directory))
    , m_database(std::move(database))
{
}

bool WorkFolder::create(const QString &directory)
{
    if (!QDir().mkpath(directory))
        return false;
    // Also a folder an older version made readable by everyone.
    QFile::setPermissions(directory, OwnerOnly | QFileDevice::ExeOwner);
    return true;
}

QString WorkFolder::lockFileOf(const QString &directory)
{
    // cleanPath drops the closing separator, so "x/BackUp/" gives "x/BackUp.lock" beside the
    // folder, not "x/BackUp/.lock" inside it.
    return QDir::cleanPath(directory) + u".lock"_s;
}

bool WorkFolder::holdsDatabase() const
{
    const QString folder = QFileInfo(m_directory).canonicalFilePath();
    const QString database = QFileInfo(m_database).canonicalFilePath();
    // The added slash keeps a database in "/a/BackUp2" from counting as inside "/a/BackUp". A path
    // that does not exist has an empty canonical form and gives false.
    return !folder.isEmpty() && database.startsWith(folder + u'/');
}

void WorkFolder::checkTarget(const QString &target, const QString &source) const
{
    for (const QString &kept : {m_database, source}) {
        if (sameFile(target, kept))
            throw Exception(u"工作文件 "_s + target + u" 与 "_s + kept + u" 是同一个文件，为保护数据已停止。"_s);
    }
}

void WorkFolder::remove(const QString &file) const
{
    if (!file.isEmpty() && QFileInfo::exists(file) && !sameFile(file, m_database))
        QFile::remove(file);
}

QDateTime WorkFolder::copyDatabase(const QString &target, const std::function<void()> &beforeEachPiece) const
{
    // This must come before the removal below, which would otherwise delete the database when
    // target is a link or second name for it.
    checkTarget(target, m_database);
    const QString failure = u"Cannot copy \""_s + m_database + u"\" to \""_s + target + u"\". "_s;
    QFile from(m_database);
    const QDateTime modified = QFileInfo(m_database).lastModified();
    QFile::remove(target);
    QFile to(target);
    if (!from.open(QIODevice::ReadOnly))
        throw Exception(failure + from.errorString());
    // Unbuffered: a full disk is told by the write that meets it.
    if (!QtCompat::openNewFile(to, QIODevice::WriteOnly | QIODevice::Unbuffered, OwnerOnly))
        throw Exception(failure + to.errorString());
    try {
        copyBytes(from, to, failure, beforeEachPiece);
    } catch (...) {
        to.close();
        QFile::remove(target);
        throw;
    }
    // Set after the last write, since each write would move the time on again.
    to.setFileTime(modified, QFileDevice::FileModificationTime);
    return modified;
}

void WorkFolder::stamp(const QString &file, const QDateTime &modified)
{
    // ReadWrite keeps the contents; WriteOnly alone would truncate the file.
    QFile target(file);
    if (modified.isValid() && target.open(QIODevice::ReadWrite))
        target.setFileTime(modified, QFileDevice::FileModificationTime);
}

void WorkFolder::reserve(const QString &file)
{
    QFile reserved(file);
    QtCompat::openNewFile(reserved, QIODevice::WriteOnly, OwnerOnly);
}

bool WorkFolder::sameFile(const QString &a, const QString &b)
{
    // With an error code a missing file gives false instead of an exception, so a target not yet
    // made passes checkTarget.
    std::error_code error;
    return std::filesystem::equivalent(pathOf(a), pathOf(b), error) && !error;
}
