/*
 * Runs TPowerDes on text by taking both value and key through the current ANSI code page, so both
 * directions need the same code page set. A character it lacks is enciphered as '?' and does not
 * come back.
 */
#include "common/TQivSystem.h"

#include "common/AnsiCodePage.h"
#include "common/TPowerDes.h"

QString TQivSystem::PowerEncry(const QString &AStr, const QString &AKey) const
{
    const TPowerDes des;
    return AnsiCodePage::toUnicode(des.PowerEncry(AnsiCodePage::fromUnicode(AStr), AnsiCodePage::fromUnicode(AKey)));
}

QString TQivSystem::PowerDecry(const QString &AStr, const QString &AKey) const
{
    const TPowerDes des;
    return AnsiCodePage::toUnicode(des.PowerDecry(AnsiCodePage::fromUnicode(AStr), AnsiCodePage::fromUnicode(AKey)));
}
