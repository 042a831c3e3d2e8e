/*
 * Provides a temporary directory that tests fill with files and read back by relative name. The
 * text writers and copyFixture() all end in writeBytes(), which creates folders and checks the
 * result. The directory is removed with the object.
 */
#include "support/HostDirectory.h"

#include "common/AnsiCodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

HostDirectory::HostDirectory()
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary directory");
}

QString HostDirectory::path() const
{
    return m_dir.path() + QLatin1Char('/');
}

void HostDirectory::writeUtf8(const QString &name, const QString &text) const
{
    writeBytes(name, text.toUtf8());
}

void HostDirectory::writeAnsi(const QString &name, const QString &text) const
{
    writeBytes(name, AnsiCodePage::fromUnicode(text));
}

void HostDirectory::writeBytes(const QString &name, const QByteArray &bytes) const
{
    // A name may contain folders, such as data/a.txt, and those are created first.
    QDir().mkpath(QFileInfo(filePath(name)).absolutePath());
    QFile file(filePath(name));
    // A short write counts as a failure too, so a test does not go on with half a file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write a fixture file");
}

void HostDirectory::copyFixture(const QString &fixture, const QString &name) const
{
    // The fixtures' folder is a string literal fixed when the tests are built.
    QFile source(QStringLiteral(ZLKW_FIXTURES_DIR "/") + fixture);
    if (!source.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture");
    writeBytes(name, source.readAll());
}

QByteArray HostDirectory::read(const QString &name) const
{
    QFile file(filePath(name));
    // A file that cannot be opened reads as empty; exists() tells it apart from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool HostDirectory::exists(const QString &name) const
{
    return QFileInfo::exists(filePath(name));
}
