#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The text of an INI file, read and edited by the rules of the Windows
// profile-string routines: section and key names match case-insensitively,
// spaces around '=' are ignored, a quoted value is read without its quotes,
// the first of duplicate sections or keys wins, and every line that is not
// written stays exactly as it was.
class IniDocument
{
public:
    explicit IniDocument(const QString &text = {});

    std::optional<QString> value(const QString &section, const QString &key) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    QString toText() const;

private:
    struct KeyLine
    {
        QString key;
        QString value;
    };

    std::optional<qsizetype> findSection(const QString &section) const;
    std::optional<qsizetype> findKey(qsizetype sectionLine, const QString &key) const;
    qsizetype sectionEnd(qsizetype sectionLine) const;

    static std::optional<QString> sectionName(const QString &line);
    static std::optional<KeyLine> keyLine(const QString &line);

    QStringList m_lines;
    QString m_lineBreak;
};
