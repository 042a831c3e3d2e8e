/*
 * Switches an autostart entry on and off and checks the desktop file this leaves in the user's
 * configuration directory, reading it back to compare the exact Exec line.
 */
#include "platform/AutoStartEntry.h"

#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString entryText(const QString &name)
{
    QFile file(AutoStartEntry::entryFile(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(AutoStartEntry, IsWrittenAndRemovedInTheUsersAutostartDirectory)
{
    EXPECT_EQ(AutoStartEntry::entryFile(u"zlkw"_s),
              QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/autostart/zlkw.desktop"_s);
    AutoStartEntry::set(u"zlkw"_s, u"/opt/翎舟/zlkw"_s, true);
    EXPECT_TRUE(AutoStartEntry::isSet(u"zlkw"_s));
    EXPECT_TRUE(entryText(u"zlkw"_s).contains(u"\nExec=\"/opt/翎舟/zlkw\"\n"_s));
    AutoStartEntry::set(u"zlkw"_s, u"/opt/翎舟/zlkw"_s, false);
    EXPECT_FALSE(AutoStartEntry::isSet(u"zlkw"_s));
    // Switching off an entry that is already gone must be harmless.
    AutoStartEntry::set(u"zlkw"_s, u"/opt/翎舟/zlkw"_s, false);
    EXPECT_FALSE(AutoStartEntry::isSet(u"zlkw"_s));
}

// A path is one argument whatever it holds; the launcher must not split it
// or expand anything in it.
TEST(AutoStartEntry, QuotesThePathForTheLauncher)
{
    AutoStartEntry::set(u"zlkw"_s, u"/shop dir/$HOME/a\"b`c\\d/zlkw"_s, true);
    // Two layers of escaping add up: a backslash goes before each special character inside the
    // quotes, then every backslash is doubled for the file's string format. So $ becomes \\$ and a
    // single backslash becomes four.
    EXPECT_TRUE(entryText(u"zlkw"_s).contains(u"\nExec=\"/shop dir/\\\\$HOME/a\\\\\"b\\\\`c\\\\\\\\d/zlkw\"\n"_s));
}

} // namespace
