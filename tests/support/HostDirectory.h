#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary program directory, as the client finds it installed next to
// the host system: the program file path and the files beside it.
class HostDirectory
{
public:
    HostDirectory();

    // With a trailing separator, as AppPath has it.
    QString path() const;
    QString programFile() const { return path() + QStringLiteral("zlkw"); }
    QString filePath(const QString &name) const { return path() + name; }

    void writeUtf8(const QString &name, const QString &text) const;
    void writeAnsi(const QString &name, const QString &text) const;
    void writeBytes(const QString &name, const QByteArray &bytes) const;
    void copyFixture(const QString &fixture, const QString &name) const;
    QByteArray read(const QString &name) const;
    bool exists(const QString &name) const;

private:
    QTemporaryDir m_dir;
};
