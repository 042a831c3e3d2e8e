#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

// A tmpfs of `bytes` mounted at a directory for the life of the object, so
// that a failing test unmounts it as well.
class TmpfsMount
{
public:
    TmpfsMount(const QString &directory, qint64 bytes)
        : m_directory(QFile::encodeName(directory))
    {
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        if (::mount("tmpfs", m_directory.constData(), "tmpfs", 0, options.constData()) == 0)
            m_mounted = true;
        else
            m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~TmpfsMount()
    {
        if (m_mounted)
            ::umount2(m_directory.constData(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    bool isMounted() const { return m_mounted; }
    QString error() const { return m_error; }

private:
    QByteArray m_directory;
    bool m_mounted = false;
    QString m_error;
};
