/*
 * Keeps the text as a list of lines without their breaks and searches it afresh on each call, so
 * there is no index to keep in step. Reads and writes both find the section header first, then the
 * key among the lines up to the next header. A write replaces the key's line or adds what is
 * missing, and toText() joins the lines with the line break chosen at construction.
 */
#include "platform/IniDocument.h"

using namespace Qt::StringLiterals;

IniDocument::IniDocument(const QString &text)
    : m_lineBreak(text.contains(u"\r\n"_s) ? u"\r\n"_s : u"\n"_s)
{
    if (text.isEmpty())
        return;
    m_lines = text.split(u'\n');
    // A final line break leaves an empty last piece, "a\n" splitting into "a" and "", which
    // toText() would write as an extra line.
    if (m_lines.back().isEmpty())
        m_lines.removeLast();
    for (QString &line : m_lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
}

std::optional<QString> IniDocument::value(const QString &section, const QString &key) const
{
    const auto sectionLine = findSection(section);
    if (!sectionLine)
        return std::nullopt;
    const auto line = findKey(*sectionLine, key);
    if (!line)
        return std::nullopt;
    // findKey() returns only lines that keyLine() can parse, so the dereference holds.
    return keyLine(m_lines[*line])->value;
}

void IniDocument::setValue(const QString &section, const QString &key, const QString &value)
{
    const auto sectionLine = findSection(section);
    if (!sectionLine) {
        m_lines.append(u'[' + section + u']');
        m_lines.append(key + u'=' + value);
        return;
    }
    if (const auto line = findKey(*sectionLine, key)) {
        // The key keeps the spelling it has in the file, whatever the caller's case.
        m_lines[*line] = keyLine(m_lines[*line])->key + u'=' + value;
        return;
    }
    // After the section's last non-blank line, so a blank separator stays
    // between this section and the next.
    qsizetype insertAt = sectionEnd(*sectionLine);
    // With the header at 0, a key at 1, a blank line at 2 and the next header at 3, insertAt drops
    // from 3 to 2.
    while (insertAt - 1 > *sectionLine && m_lines[insertAt - 1].trimmed().isEmpty())
        --insertAt;
    m_lines.insert(insertAt, key + u'=' + value);
}

QString IniDocument::toText() const
{
    QString text;
    for (const QString &line : m_lines)
        text += line + m_lineBreak;
    return text;
}

std::optional<qsizetype> IniDocument::findSection(const QString &section) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const auto name = sectionName(m_lines[i]);
        if (name && name->compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return std::nullopt;
}

std::optional<qsizetype> IniDocument::findKey(qsizetype sectionLine, const QString &key) const
{
    const qsizetype end = sectionEnd(sectionLine);
    for (qsizetype i = sectionLine + 1; i < end; ++i) {
        const auto entry = keyLine(m_lines[i]);
        if (entry && entry->key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return std::nullopt;
}

qsizetype IniDocument::sectionEnd(qsizetype sectionLine) const
{
    qsizetype i = sectionLine + 1;
    while (i < m_lines.size() && !sectionName(m_lines[i]))
        ++i;
    return i;
}

std::optional<QString> IniDocument::sectionName(const QString &line)
{
    const QString trimmed = line.trimmed();
    const qsizetype close = trimmed.indexOf(u']');
    if (!trimmed.startsWith(u'[') || close < 0)
        return std::nullopt;
    // The '[' is at 0, so "[ab]" has close at 3 and yields the two characters from 1.
    return trimmed.mid(1, close - 1).trimmed();
}

std::optional<IniDocument::KeyLine> IniDocument::keyLine(const QString &line)
{
    const QString trimmed = line.trimmed();
    const qsizetype equals = trimmed.indexOf(u'=');
    if (equals < 0 || trimmed.startsWith(u';'))
        return std::nullopt;

    QString value = trimmed.mid(equals + 1).trimmed();
    // The minimum of two characters keeps a lone quote from counting as both ends; only one pair
    // is removed.
    const bool quoted
        = value.size() >= 2 && value.front() == value.back() && (value.front() == u'"' || value.front() == u'\'');
    if (quoted)
        value = value.mid(1, value.size() - 2);
    return KeyLine{trimmed.left(equals).trimmed(), value};
}
