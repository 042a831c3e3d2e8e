/*
 * Tests that an archive lands in its account's folder below the store's root, and that a refused
 * name or account neither writes outside that folder nor replaces a file. The name check is tried
 * alone over a table, then through store, which reports a refusal by throwing. The folders are
 * listed afterwards, because a leftover file would not show in the return value.
 */
#include "common/Exception.h"

#include "stores/ArchiveStore.h"

#include "support/HostDirectory.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Hidden files count, so a temporary file with a leading dot is seen too; subfolders do not.
QStringList filesIn(const QString &directory)
{
    return QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(StandinArchiveStore, TakesOnlyPlainFileNames)
{
    struct Case
    {
        QString name;
        bool plain;
    };
    // Both kinds of slash are refused whatever the platform, while leading dots alone do no harm:
    // "..x.7z" passes and ".." does not. The longest name allowed has 200 characters.
    for (const Case &c : {Case{u"shop01 2026-12-11 21.06.16 DATA.gbk.7z"_s, true}, Case{u"备份.7z"_s, true},
                          Case{u"..x.7z"_s, true}, Case{u"."_s, false}, Case{u".."_s, false}, Case{QString(), false},
                          Case{u"../x.7z"_s, false}, Case{u"a/b.7z"_s, false}, Case{u"/etc/passwd"_s, false},
                          Case{u"..\\x.7z"_s, false}, Case{u"C:\\x.7z"_s, false}, Case{u"a\u0000b"_s, false},
                          Case{u"a\nb"_s, false}, Case{QString(201, u'a'), false}, Case{QString(200, u'a'), true}})
        EXPECT_EQ(ArchiveStore::isPlainFileName(c.name), c.plain) << c.name.toStdString();
}

TEST(StandinArchiveStore, StoresUnderTheAccountAndLeavesNoTemporaryFile)
{
    const HostDirectory dir;
    const ArchiveStore store(dir.filePath(u"archives"_s));
    const QString path = store.store(u"shop01"_s, u"a.7z"_s, QByteArray("7z\xBC\xAF\x27\x1C", 6));
    EXPECT_EQ(path, dir.filePath(u"archives/shop01/a.7z"_s));
    EXPECT_EQ(dir.read(u"archives/shop01/a.7z"_s), QByteArray("7z\xBC\xAF\x27\x1C", 6));
    EXPECT_EQ(filesIn(dir.filePath(u"archives/shop01"_s)), QStringList{u"a.7z"_s});

    store.remove(path);
    EXPECT_TRUE(filesIn(dir.filePath(u"archives/shop01"_s)).isEmpty());
}

TEST(StandinArchiveStore, NeverReplacesNorEscapes)
{
    const HostDirectory dir;
    const ArchiveStore store(dir.filePath(u"archives"_s));
    store.store(u"shop01"_s, u"a.7z"_s, "first");
    struct Case
    {
        QString account, fileName, message;
    };
    // One case for each refusal: a valid name already taken, a file name with a path in it, and an
    // account that cannot name a folder.
    for (const Case &c : {Case{u"shop01"_s, u"a.7z"_s, u"服务器上已有同名文件：a.7z"_s},
                          Case{u"shop01"_s, u"../a.7z"_s, u"文件名不合法：../a.7z"_s},
                          Case{u".."_s, u"a.7z"_s, u"账户名不能用作目录名：.."_s}}) {
        try {
            store.store(c.account, c.fileName, "second");
            ADD_FAILURE() << c.fileName.toStdString();
        } catch (const Exception &error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
    EXPECT_EQ(dir.read(u"archives/shop01/a.7z"_s), "first");
    EXPECT_EQ(filesIn(dir.filePath(u"archives/shop01"_s)), QStringList{u"a.7z"_s});
    // From shop01, "../a.7z" would have landed here.
    EXPECT_EQ(filesIn(dir.filePath(u"archives"_s)), QStringList());
}

} // namespace
