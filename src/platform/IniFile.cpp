#include "IniFile.h"

#include "AnsiCodePage.h"
#include "Exception.h"
#include "IniDocument.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr char Utf8Bom[] = "\xEF\xBB\xBF";

struct IniText
{
    QString text;
    bool hasBom = false;
};

QString decode(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return AnsiCodePage::toUnicode(bytes);
}

// Empty text for a missing file; nullopt when the file exists but cannot be read.
std::optional<IniText> load(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return IniText{};
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    const bool hasBom = bytes.startsWith(Utf8Bom);
    if (hasBom)
        bytes.remove(0, qsizetype(sizeof Utf8Bom) - 1);
    return IniText{decode(bytes), hasBom};
}

IniDocument document(const QString &path)
{
    const auto text = load(path);
    return IniDocument(text ? text->text : QString());
}

// A file without the owner's write permission counts as carrying the
// read-only attribute, also for root, which the kernel would let write.
bool isReadOnly(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && (!info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner));
}

} // namespace

IniFile::IniFile(QString path)
    : m_path(std::move(path))
{
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    return document(m_path).value(section, key).value_or(defaultValue);
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    bool ok = false;
    const int value = readString(section, key).toInt(&ok, 10);
    return ok ? value : defaultValue;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    return document(m_path).value(section, key).has_value();
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value) const
{
    const Exception failure(u"Unable to write to "_s + m_path);
    const auto current = load(m_path);
    if (!current || isReadOnly(m_path))
        throw failure;

    IniDocument ini(current->text);
    ini.setValue(section, key, value);
    QByteArray bytes = ini.toText().toUtf8();
    if (current->hasBom)
        bytes.prepend(Utf8Bom);

    // Written aside and renamed over the file, so a failure half way leaves
    // the old file whole.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw failure;
}

void IniFile::writeInteger(const QString &section, const QString &key, int value) const
{
    writeString(section, key, QString::number(value));
}
