// The other half of a backup: an archive the upload job stored, turned back
// into a working database by `zlkw-tool restore` and queried. Real
// zlkw-tool processes, real Firebird databases and tools, the real 7-Zip
// library, the stand-in service.
#include "backup/sevenzip/CompressFile.h"

#include "faults/ShopHost.h"
#include "support/FirebirdDatabase.h"
#include "support/TmpfsMount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The tests lean on this size: the archive must be longer than 2032 bytes for the flipped byte
// below, and the database must be bigger than the disks that the full-disk cases mount.
constexpr int Rows = 3000;

// Sorted by name, so callers can compare it with a list in a fixed order. Hidden files count,
// which is how a dot-named scratch file would show up. Directories are left out, and a folder that
// does not exist gives an empty list, just like an empty one.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

struct Upload
{
    // Shown through PrintTo; the test itself is named by its index, as the suite has no name
    // generator.
    const char *name;
    bool checkDataBase; // a gbak backup is packed, else the copy of the database
    bool checkArchive;
    // SHOP.FDB whether a gbak backup or a copy was packed: the restore has to arrive at the same
    // name by both ways.
    QString restoredName;
};

// GoogleTest finds this by argument type; without it a failing case would be shown as raw bytes.
void PrintTo(const Upload &upload, std::ostream *out)
{
    *out << upload.name;
}

class RestoredUpload : public ::testing::TestWithParam<Upload>
{
};

// A whole round trip: the shop uploads, the stored archive is restored into a fresh folder, and
// the result is compared with the database that the shop still has.
TEST_P(RestoredUpload, GivesBackTheSameRows)
{
    const Upload &c = GetParam();
    ShopHost host(Rows);
    host.startService(c.checkDataBase);
    if (!c.checkArchive)
        host.skipArchiveCheck();
    const ToolRun uploaded = host.upload();
    ASSERT_EQ(uploaded.exitCode, 0) << uploaded.err.toStdString();
    // Must be an ASSERT: front() below is undefined on an empty list.
    ASSERT_EQ(host.storedFiles().size(), 1);

    const QString folder = host.dir.filePath(u"Restored"_s);
    const ToolRun restored = host.restore({host.storedArchive(host.storedFiles().front()), u"--to"_s, folder});
    ASSERT_EQ(restored.exitCode, 0) << restored.err.toStdString();
    // The exact list also proves that the extracted backup is gone, as --keep-backup was not
    // given.
    EXPECT_EQ(filesIn(folder), QStringList{c.restoredName});
    EXPECT_TRUE(restored.out.contains(u"CRC 正确"_s)) << restored.out.toStdString();
    EXPECT_TRUE(restored.out.contains(u"gfix -v -full 未发现错误"_s)) << restored.out.toStdString();
    // Rows are compared, not file bytes: a database rebuilt by gbak need not match its source byte
    // for byte.
    EXPECT_EQ(FirebirdDatabase::dumpRows(QDir(folder).filePath(c.restoredName)),
              FirebirdDatabase::dumpRows(host.databaseFile()));
}

INSTANTIATE_TEST_SUITE_P(Uploads, RestoredUpload,
                         ::testing::Values(Upload{"backup_checked", true, true, u"SHOP.FDB"_s},
                                           Upload{"backup_unchecked", true, false, u"SHOP.FDB"_s},
                                           Upload{"copy_checked", false, true, u"SHOP.FDB"_s}));

// One good upload, then archives damaged in the ways a disk or a transfer
// damages them: each refused with its reason, and nothing left in the
// target folder.
TEST(RestoreFaults, RefusesDamagedArchivesAndLeavesNothing)
{
    ShopHost host(Rows);
    host.startService(true);
    ASSERT_EQ(host.upload().exitCode, 0);
    const QString good = host.storedArchive(host.storedFiles().front());
    const QString library = host.dir.filePath(u"7z.so"_s);
    // Changes a copy in memory, so the good archive stays whole for the next case. The flipped
    // byte is at index 2032, past the 32-byte header that opens a 7z file; cutting off the second
    // half loses the list of entries, which the format keeps at the end.
    const auto rewritten = [&](const QString &name, const std::function<void(QByteArray &)> &change) {
        QFile source(good);
        source.open(QIODevice::ReadOnly);
        QByteArray bytes = source.readAll();
        change(bytes);
        host.dir.writeBytes(u"damaged/"_s + name, bytes);
        return host.dir.filePath(u"damaged/"_s + name);
    };
    // Uses the library for entry names and contents that it accepts. Each case gets a folder of
    // its own, since several pack an entry called SHOP.gbk; CompressFile hands back the archive's
    // path through its last argument.
    const auto packed = [&](const QString &name, const QString &source, const QString &entry) {
        QDir().mkpath(host.dir.filePath(u"damaged/"_s + name));
        QString archive;
        CompressFile(library, source, entry, host.dir.filePath(u"damaged/"_s + name + u'/'), archive);
        return archive;
    };
    // The real 7z program makes what the library is never asked to: a
    // password, a directory.
    const auto sevenZip = [&](const QString &name, const QStringList &arguments, const QString &input = {}) {
        const QString archive = host.dir.filePath(u"damaged/"_s + name);
        QProcess tool;
        // Run from here, 7z stores SHOP.gbk and DIR.gbk under their bare names.
        tool.setWorkingDirectory(host.dir.filePath(u"entries"_s));
        // For -si: 7z reads the contents from standard input and takes the entry's name from the
        // switch. That allows a name of 304 characters, which no file on disk could carry.
        if (!input.isEmpty())
            tool.setStandardInputFile(input);
        tool.start(u"7z"_s, QStringList{u"a"_s, archive} + arguments);
        tool.waitForFinished();
        return archive;
    };
    // Packs into a sound archive, so the restore gets past extraction and it is gbak that refuses.
    host.dir.writeBytes(u"garbage.gbk"_s, QByteArray(64 * 1024, 'g'));
    host.dir.writeBytes(u"entries/SHOP.gbk"_s, QByteArray(64 * 1024, 'g'));
    // Named like a backup, so only its being a directory can give it away.
    QDir().mkpath(host.dir.filePath(u"entries/DIR.gbk"_s));
    // Restoring the undamaged archive first shows that later refusals come from the damage. The
    // real backup it keeps is then packed under the odd names, leaving the name as the only thing
    // wrong.
    const QString kept = host.dir.filePath(u"kept"_s);
    ASSERT_EQ(host.restore({good, u"--to"_s, kept, u"--keep-backup"_s}).exitCode, 0);
    const QString goodBackup = QDir(kept).filePath(u"SHOP.gbk"_s);
    // Building this table makes every archive, before the first case runs, so the source files
    // above must exist by now.
    const struct
    {
        const char *name;
        QString archive;
        QStringList reasons; // any one of them
        // When true, the error output must not mention extracting; when false, that is not
        // checked.
        bool toldUpFront; // before anything is extracted
    } cases[] = {
        {"a flipped byte",
         rewritten(u"flipped.7z"_s, [](QByteArray &bytes) { bytes[32 + 2000] = static_cast<char>(~bytes[32 + 2000]); }),
         {u"CRC 错误"_s, u"数据已损坏"_s},
         false},
        {"cut off",
         rewritten(u"cut.7z"_s, [](QByteArray &bytes) { bytes.truncate(bytes.size() / 2); }),
         {u"不是有效的 7z 压缩文件"_s, u"不完整"_s},
         false},
        {"no entries",
         packed(u"empty"_s, host.dir.filePath(u"missing.gbk"_s), u"SHOP.gbk"_s),
         {u"压缩文件中没有数据文件"_s},
         true},
        {"not a 7z archive",
         rewritten(u"text.7z"_s, [](QByteArray &bytes) { bytes.fill('t'); }),
         {u"不是有效的 7z 压缩文件"_s},
         true},
        {"a backup gbak cannot read",
         packed(u"garbage"_s, host.dir.filePath(u"garbage.gbk"_s), u"SHOP.gbk"_s),
         {u"gbak 恢复失败"_s},
         false},
        {"an encrypted entry",
         sevenZip(u"encrypted.7z"_s, {u"-psecret"_s, u"SHOP.gbk"_s}),
         {u"SHOP.gbk 已加密（需要密码）"_s},
         true},
        {"an encrypted list of entries",
         sevenZip(u"encrypted-list.7z"_s, {u"-psecret"_s, u"-mhe=on"_s, u"SHOP.gbk"_s}),
         {u"encrypted-list.7z 的文件列表已加密"_s},
         true},
        {"a directory entry", sevenZip(u"directory.7z"_s, {u"DIR.gbk"_s}), {u"DIR.gbk 是目录，不是数据文件"_s}, true},
        {"control characters in the entry's name",
         packed(u"controls"_s, goodBackup, u"SHOP\x1b[2J\r\n.gbk"_s),
         {u"不能用作文件名：SHOP\\u001b[2J\\r\\n.gbk"_s},
         true},
        // Shown, it reads "SHOPkbg.FDB": the override reverses what follows.
        {"a right-to-left override in the entry's name",
         packed(u"bidi"_s, goodBackup, u"SHOP\u202EBDF.gbk"_s),
         {u"不能用作文件名：SHOP\\u202eBDF.gbk"_s},
         true},
        {"an isolate and a zero-width space in the entry's name",
         packed(u"invisible"_s, goodBackup, u"SH\u2067OP\u200B.gbk"_s),
         {u"不能用作文件名：SH\\u2067OP\\u200b.gbk"_s},
         true},
        {"a name too long for a file",
         sevenZip(u"long.7z"_s, {u"-si"_s + QString(300, u'L') + u".gbk"_s}, goodBackup),
         {u"文件名太长"_s},
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = host.dir.filePath(u"Restored-"_s + QString::fromLatin1(c.name));
        // --keep-backup is given on purpose: a failed restore must remove the extracted backup
        // even so.
        const ToolRun run = host.restore({c.archive, u"--to"_s, folder, u"--keep-backup"_s});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(std::any_of(c.reasons.begin(), c.reasons.end(), [&](const QString &reason) {
            return run.err.contains(reason);
        })) << run.err.toStdString();
        // Nothing made this folder beforehand, so the restore must either not create it or take it
        // away again.
        EXPECT_FALSE(QFileInfo::exists(folder)) << filesIn(folder).join(u' ').toStdString();
        // Named, the entry is escaped: nothing in it acts on the terminal.
        for (const char16_t code : {u'\x1b', u'\u202E', u'\u2067', u'\u200B'}) {
            // Carriage return and line feed are not in this list; the escaped \\r\\n in the
            // expected reason covers them.
            EXPECT_FALSE(run.err.contains(QChar(code))) << QString::number(code, 16).toStdString();
        }
        if (c.toldUpFront) {
            EXPECT_FALSE(run.err.contains(u"正在解压"_s)) << run.err.toStdString();
        }
    }
}

// An existing database in the target folder stays as it is; --keep-backup
// leaves the extracted backup beside the restored database.
TEST(RestoreFaults, NeverOverwritesAndKeepsTheBackupWhenAsked)
{
    ShopHost host(Rows);
    host.startService(true);
    ASSERT_EQ(host.upload().exitCode, 0);
    const QString archive = host.storedArchive(host.storedFiles().front());
    const QString folder = host.dir.filePath(u"Restored"_s);
    // Not a database at all, so any write to it would show in the comparison below.
    host.dir.writeBytes(u"Restored/SHOP.FDB"_s, "the shop's own file");

    const ToolRun refused = host.restore({archive, u"--to"_s, folder});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(u"已存在，不会覆盖"_s)) << refused.err.toStdString();
    EXPECT_EQ(host.dir.read(u"Restored/SHOP.FDB"_s), "the shop's own file");
    EXPECT_EQ(filesIn(folder), QStringList{u"SHOP.FDB"_s});

    // With only the file gone, the same folder is accepted: it was the database that stood in the
    // way, not the existing folder.
    QFile::remove(QDir(folder).filePath(u"SHOP.FDB"_s));
    const ToolRun kept = host.restore({archive, u"--to"_s, folder, u"--keep-backup"_s});
    ASSERT_EQ(kept.exitCode, 0) << kept.err.toStdString();
    EXPECT_EQ(filesIn(folder), (QStringList{u"SHOP.FDB"_s, u"SHOP.gbk"_s}));
    // Qt reports the owner's access twice, as Owner and as User, so both pairs are masked out.
    // Mode 0600 leaves nothing; 0640 would leave ReadGroup and fail.
    for (const QString &name : filesIn(folder))
        EXPECT_EQ(QFileInfo(QDir(folder).filePath(name)).permissions()
                      & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                  QFile::Permissions())
            << name.toStdString() << " is readable by others";
}

// A link where the database would go, pointing nowhere or at another file:
// never followed, never replaced.
TEST(RestoreFaults, NeverWritesThroughALink)
{
    ShopHost host(Rows);
    host.startService(true);
    ASSERT_EQ(host.upload().exitCode, 0);
    const QString archive = host.storedArchive(host.storedFiles().front());
    const QString folder = host.dir.filePath(u"Restored"_s);
    const QString elsewhere = host.dir.filePath(u"elsewhere/SHOP.FDB"_s);
    QDir().mkpath(folder);
    // The link's target folder must exist: otherwise a write through the link would fail by
    // itself, and the check that no file appeared there would prove nothing.
    QDir().mkpath(QFileInfo(elsewhere).path());
    ASSERT_TRUE(QFile::link(elsewhere, QDir(folder).filePath(u"SHOP.FDB"_s)));

    const ToolRun refused = host.restore({archive, u"--to"_s, folder});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(u"已存在，不会覆盖"_s)) << refused.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
    EXPECT_TRUE(QFileInfo(QDir(folder).filePath(u"SHOP.FDB"_s)).isSymLink());
    // filesIn would miss the link: Qt lists a dangling one only when QDir::System is asked for.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{u"SHOP.FDB"_s});
}

struct FullFolder
{
    // Also becomes part of the test's name, so only letters, digits and underscores will do.
    const char *name;
    // The room in the folder's disk: bytes beyond twice the archive's entry.
    qint64 beyondTwoEntries;
    QString said;
};

void PrintTo(const FullFolder &c, std::ostream *out)
{
    *out << c.name;
}

class RestoreIntoAFullDisk : public ::testing::TestWithParam<FullFolder>
{
};

// The disk of the target folder fills while the restore writes: it ends
// with the cause, and the folder holds nothing, no scratch file either.
TEST_P(RestoreIntoAFullDisk, SaysSoAndLeavesNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root; CI runs the tests as root";
    const FullFolder &c = GetParam();
    ShopHost host(Rows);
    host.startService(true);
    ASSERT_EQ(host.upload().exitCode, 0);
    const QString archive = host.storedArchive(host.storedFiles().front());
    // The unpacked size of the entry, not the size of the archive.
    const qint64 entry = host.extracted(host.storedFiles().front()).size();

    const QString disk = host.dir.filePath(u"disk"_s);
    QDir().mkpath(disk);
    // Rounded down to whole 4096-byte blocks, and at least one. An entry of 300000 bytes with 256
    // KiB beyond gives 862144, so 860160; the case with minus 2^40 goes negative and ends up at
    // 4096.
    const qint64 room = std::max<qint64>(4096, (2 * entry + c.beyondTwoEntries) / 4096 * 4096);
    // Guards the premise: on a disk with room for the whole database the restore could succeed,
    // and the case would test nothing.
    ASSERT_LT(room, QFileInfo(host.databaseFile()).size()) << "the restored database would fit";
    const TmpfsMount full(disk, room);
    if (!full.isMounted())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << full.error().toStdString();
    // Inside the mount, so what is written to this folder counts against the room.
    const QString folder = disk + u"/Restored"_s;
    const ToolRun restored = host.restore({archive, u"--to"_s, folder});
    EXPECT_NE(restored.exitCode, 0);
    EXPECT_TRUE(restored.err.contains(c.said)) << restored.err.toStdString();
    // Holds whether the folder was removed or is left empty.
    EXPECT_EQ(filesIn(folder), QStringList());
}

// The first case has a single block to work with; the second has room for the extracted backup but
// not for the database made from it, so the two stop at different stages with different messages.
INSTANTIATE_TEST_SUITE_P(Room, RestoreIntoAFullDisk,
                         ::testing::Values(FullFolder{"less_than_it_asks_for", -(qint64{1} << 40),
                                                      u"恢复失败：磁盘空间不足："_s},
                                           // A database takes more room than its gbak backup.
                                           FullFolder{"the_entry_but_not_the_database", 256 * 1024,
                                                      u"磁盘空间不足，gbak 未能写完恢复的数据库"_s}),
                         [](const auto &test) { return std::string(test.param.name); });

} // namespace
