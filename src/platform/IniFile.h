#pragma once

#include <QString>

// One INI file, accessed as the Windows profile-string routines do: every
// read or write is a complete open, access and close, so nothing is cached
// and a hand edit counts at the next read. A file is in the ANSI code page
// unless it starts with a UTF-8 byte-order mark; it is written back the same
// way, or as UTF-8 with the mark when a value does not fit the code page.
// A file made by a write is readable by its owner only.
class IniFile
{
public:
    explicit IniFile(QString path);

    const QString &path() const { return m_path; }

    // A missing or unreadable file, section or key gives defaultValue.
    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    // A missing or non-decimal value gives defaultValue.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;

    // Throws Exception("Unable to write to <path>") when the file is
    // read-only or cannot be replaced; the file is then left unchanged.
    void writeString(const QString &section, const QString &key, const QString &value) const;
    void writeInteger(const QString &section, const QString &key, int value) const;

private:
    QString m_path;
};
