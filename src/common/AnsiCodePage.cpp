/*
 * Keeps the process-wide code page name and passes it to AnsiCodePageConversion on each
 * conversion. setName() changes it for the calls that follow; text already converted is not
 * touched.
 */
#include "common/AnsiCodePage.h"

#include "common/AnsiCodePageConversion.h"

namespace {

// The function-local static is built on first use, so code that runs during static initialisation
// already finds the default name.
QByteArray &currentName()
{
    static QByteArray name(AnsiCodePage::DefaultName);
    return name;
}

} // namespace

bool AnsiCodePage::setName(const QByteArray &name)
{
    // Checking before storing means a refused name leaves the earlier one in force.
    if (!AnsiCodePageConversion::isKnown(name))
        return false;
    currentName() = name;
    return true;
}

QByteArray AnsiCodePage::name()
{
    return currentName();
}

QByteArray AnsiCodePage::fromUnicode(const QString &text)
{
    return AnsiCodePageConversion::encode(currentName(), text, nullptr);
}

std::optional<QByteArray> AnsiCodePage::fromUnicodeLossless(const QString &text)
{
    // encode() only ever sets the flag and never clears it, so it must start as false.
    bool lossy = false;
    QByteArray bytes = AnsiCodePageConversion::encode(currentName(), text, &lossy);
    // Some code pages map a character to bytes that read back as another.
    if (lossy || toUnicode(bytes) != text)
        return std::nullopt;
    return bytes;
}

QString AnsiCodePage::toUnicode(const QByteArray &bytes)
{
    return AnsiCodePageConversion::decode(currentName(), bytes);
}
