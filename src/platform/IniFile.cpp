#include "platform/IniFile.h"

#include "common/AnsiCodePage.h"
#include "common/Exception.h"
#include "platform/CheckedSaveFile.h"
#include "platform/IniDocument.h"

#include <QFile>
#include <QFileInfo>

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

// Empty text for a missing file; nullopt when the file exists but cannot be read.
std::optional<IniText> load(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return IniText{};
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // As on Windows: a byte-order mark says UTF-8, anything else is in the
    // ANSI code page. Text in a code page such as GBK is often valid UTF-8
    // as well (系统 is CF B5 CD B3), so the bytes themselves cannot tell.
    if (!bytes.startsWith(Utf8Bom))
        return IniText{AnsiCodePage::toUnicode(bytes), false};
    bytes.remove(0, qsizetype(sizeof Utf8Bom) - 1);
    return IniText{QString::fromUtf8(bytes), true};
}

// The file's bytes in the ANSI code page, as the host system writes them;
// UTF-8 with a byte-order mark when the file had one, or when a value
// cannot be written in the code page, so that nothing is lost.
QByteArray encode(const QString &text, bool hasBom)
{
    if (!hasBom) {
        if (const auto ansi = AnsiCodePage::fromUnicodeLossless(text))
            return *ansi;
    }
    return Utf8Bom + text.toUtf8();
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

void IniFile::writeString(const QString &section, const QString &key, const QString &value) const
{
    const Exception failure(u"Unable to write to "_s + m_path);
    const auto current = load(m_path);
    if (!current || isReadOnly(m_path))
        throw failure;

    IniDocument ini(current->text);
    ini.setValue(section, key, value);
    const QByteArray bytes = encode(ini.toText(), current->hasBom);

    // Written aside and renamed over the file, so a failure half way leaves
    // the old file whole. QSaveFile gives the new file the old one's mode;
    // a file made here holds the login's cipher text, which deciphers under
    // a published key, so only its owner may read it.
    try {
        CheckedSaveFile::save(m_path, bytes, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    } catch (const Exception &) {
        throw failure;
    }
}

void IniFile::writeInteger(const QString &section, const QString &key, int value) const
{
    writeString(section, key, QString::number(value));
}
