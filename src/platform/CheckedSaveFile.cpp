#include "platform/CheckedSaveFile.h"

#include "common/Exception.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

CheckedSaveFile::CheckedSaveFile(const QString &path, std::optional<QFileDevice::Permissions> permissions)
    : m_file(path)
{
    const bool existed = QFileInfo::exists(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(m_file.errorString());
    if (!existed && permissions && !m_file.setPermissions(*permissions))
        fail(m_file.errorString());
}

void CheckedSaveFile::append(const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = m_file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            fail(m_file.errorString());
        done += n;
    }
    m_written += done;
}

void CheckedSaveFile::commit()
{
    if (m_file.error() != QFileDevice::NoError)
        fail(m_file.errorString());
    if (m_file.size() != m_written)
        fail(u"写入了 "_s + QString::number(m_written) + u" 字节，文件中只有 "_s + QString::number(m_file.size())
             + u" 字节"_s);
    if (!m_file.commit())
        fail(m_file.errorString());
}

void CheckedSaveFile::save(const QString &path, const QByteArray &bytes,
                           std::optional<QFileDevice::Permissions> permissions)
{
    CheckedSaveFile file(path, permissions);
    file.append(bytes);
    file.commit();
}

void CheckedSaveFile::fail(const QString &cause)
{
    const QString path = m_file.fileName();
    m_file.cancelWriting();
    throw Exception(u"无法写入 "_s + path + u"："_s + cause);
}
