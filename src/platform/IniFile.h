#pragma once

#include <QString>

// One INI file, accessed as the Windows profile-string routines do: every
// read or write is a complete open, access and close, so nothing is cached
// and a hand edit counts at the next read. Files are read as UTF-8 when they
// are valid UTF-8, else in the ANSI code page; they are written as UTF-8.
class IniFile
{
public:
    explicit IniFile(QString path);

    const QString &path() const { return m_path; }

    // A missing or unreadable file, section or key gives defaultValue.
    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    // A missing or non-decimal value gives defaultValue.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    bool valueExists(const QString &section, const QString &key) const;

    // Throws Exception("Unable to write to <path>") when the file is
    // read-only or cannot be replaced; the file is then left unchanged.
    void writeString(const QString &section, const QString &key, const QString &value) const;
    void writeInteger(const QString &section, const QString &key, int value) const;

private:
    QString m_path;
};
