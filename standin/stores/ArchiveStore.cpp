/*
 * Keeps archives in one folder per account and brings new files in under a temporary name.
 * receive() prepares the folders and opens the temporary file, IncomingArchive takes the pieces,
 * and commit() checks the name, syncs and renames. Until the rename succeeds the temporary file
 * deletes itself, so an exception at any step needs no cleanup code. exportTo() follows the same
 * pattern for a copy in another folder and compares hashes before its rename.
 */
#include "stores/ArchiveStore.h"

#include "common/Exception.h"

#include "stores/FileSync.h"
#include "stores/PrivateFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <utility>

using namespace Qt::StringLiterals;

ArchiveStore::ArchiveStore(QString root)
    : m_root(std::move(root))
{
}

bool ArchiveStore::isPlainFileName(const QString &name)
{
    // The limit counts UTF-8 bytes, not characters: 66 Chinese characters of three bytes make 198
    // and pass, 67 make 201 and fail.
    if (name.isEmpty() || name == u"."_s || name == u".."_s || name.toUtf8().size() > MaxFileNameBytes)
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

QString ArchiveStore::accountDirectory(const QString &account) const
{
    // The account name becomes a path component, so it obeys the file name rule: ".." or "a/b"
    // throws before a path is built.
    if (!isPlainFileName(account))
        throw Exception(u"账户名不能用作目录名："_s + account);
    return QDir(m_root).filePath(account);
}

IncomingArchive ArchiveStore::receive(const QString &account) const
{
    const QString directory = accountDirectory(account);
    // The root gets its own call because makeDirectory restricts only the last folder of a path;
    // parents it creates on the way keep the umask's mode.
    if (!PrivateFiles::makeDirectory(m_root) || !PrivateFiles::makeDirectory(directory))
        throw Exception(u"无法创建保存目录："_s + directory);
    // Placed in the target folder so that commit's rename stays within one file system.
    auto file = std::make_unique<QTemporaryFile>(QDir(directory).filePath(u".upload-XXXXXX.part"_s));
    if (!file->open())
        throw Exception(u"保存文件失败："_s + file->errorString());
    return IncomingArchive(std::move(file), directory);
}

QString ArchiveStore::store(const QString &account, const QString &fileName, const QByteArray &bytes) const
{
    IncomingArchive incoming = receive(account);
    incoming.write(bytes);
    return incoming.commit(fileName);
}

IncomingArchive::IncomingArchive(std::unique_ptr<QTemporaryFile> file, QString directory)
    : m_file(std::move(file))
    , m_directory(std::move(directory))
{
}

IncomingArchive::IncomingArchive(IncomingArchive &&) noexcept = default;
IncomingArchive &IncomingArchive::operator=(IncomingArchive &&) noexcept = default;
IncomingArchive::~IncomingArchive() = default;

void IncomingArchive::write(QByteArrayView piece)
{
    // A short write counts as a failure and throws before m_size or the shared counter changes.
    if (m_file->write(piece.constData(), piece.size()) != piece.size())
        throw Exception(u"保存文件失败："_s + m_file->errorString());
    m_size += piece.size();
    if (m_counter)
        *m_counter += piece.size();
}

QString IncomingArchive::commit(const QString &fileName)
{
    if (!ArchiveStore::isPlainFileName(fileName))
        throw Exception(u"文件名不合法："_s + fileName);
    const QString target = QDir(m_directory).filePath(fileName);
    // A second check on the joined path: its parent must be the account's folder itself.
    if (QFileInfo(target).absolutePath() != QFileInfo(m_directory).absoluteFilePath())
        throw Exception(u"文件名不合法："_s + fileName);
    // Gives the common case its own message; the rename below still decides when two uploads race.
    if (QFileInfo::exists(target))
        throw Exception(u"服务器上已有同名文件："_s + fileName);
    // Must precede the rename, or a crash could leave the final name on incomplete data.
    if (!FileSync::syncFile(*m_file))
        throw Exception(u"保存文件失败："_s + m_file->errorString());
    // A temporary file's rename never replaces an existing file, so a
    // concurrent upload of the same name cannot be overwritten.
    if (!m_file->rename(target))
        throw Exception(u"保存文件失败："_s + m_file->errorString());
    // The object now refers to the renamed file, so its destructor would otherwise delete the
    // stored archive.
    m_file->setAutoRemove(false);
    FileSync::syncDirectory(m_directory);
    return target;
}

namespace {

QByteArray sha256Of(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        throw Exception(u"Cannot read "_s + path + u": "_s + file.errorString());
    return hash.result();
}

} // namespace

QString ArchiveStore::exportTo(const QString &account, const QString &fileName, const QString &directory) const
{
    if (!isPlainFileName(fileName))
        throw Exception(u"Not a file name: "_s + fileName);
    const QString stored = QDir(accountDirectory(account)).filePath(fileName);
    if (!QFileInfo(stored).isFile())
        throw Exception(u"No archive "_s + fileName + u" of "_s + account);
    const QString target = QDir(directory).filePath(fileName);
    if (QFileInfo::exists(target))
        throw Exception(target + u" exists already"_s);
    QTemporaryFile copy(QDir(directory).filePath(u".export-XXXXXX.part"_s));
    QFile source(stored);
    if (!copy.open() || !source.open(QIODevice::ReadOnly))
        throw Exception(u"Cannot copy to "_s + directory + u": "_s + copy.errorString());
    QByteArray block;
    // Reads at most 1 MiB at a time, so memory use does not grow with the archive. An empty block
    // means either the end or a read error, which is why source.error() is checked after the loop.
    while (!(block = source.read(1024 * 1024)).isEmpty()) {
        if (copy.write(block) != block.size())
            throw Exception(u"Cannot write "_s + target + u": "_s + copy.errorString());
    }
    if (source.error() != QFileDevice::NoError || !FileSync::syncFile(copy))
        throw Exception(u"Cannot copy "_s + stored + u": "_s + source.errorString());
    // Both files are read again by path; syncFile has already flushed the copy's buffer, so the
    // second handle sees all its bytes.
    if (sha256Of(copy.fileName()) != sha256Of(stored))
        throw Exception(u"The copy of "_s + fileName + u" differs from the stored archive"_s);
    // Never over a file that appeared meanwhile.
    if (!copy.rename(target))
        throw Exception(u"Cannot write "_s + target + u": "_s + copy.errorString());
    copy.setAutoRemove(false);
    return target;
}

std::int64_t ArchiveStore::freeBytes() const
{
    // The folder must exist before QStorageInfo can tell which disk holds it.
    if (!PrivateFiles::makeDirectory(m_root))
        return -1;
    const QStorageInfo disk(m_root);
    return disk.isValid() && disk.isReady() ? disk.bytesAvailable() : -1;
}

void ArchiveStore::remove(const QString &storedPath) const
{
    QFile::remove(storedPath);
    // Makes the deletion itself survive a crash.
    FileSync::syncDirectory(QFileInfo(storedPath).absolutePath());
}
