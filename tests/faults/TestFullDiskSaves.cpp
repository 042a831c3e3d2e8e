// Every file the client saves, on a disk with no room or too little room
// for it: the old file stays whole, no temporary file stays behind, and the
// caller hears of the failure.
#include "common/Exception.h"
#include "platform/CheckedSaveFile.h"
#include "platform/IniFile.h"

#include "settings/http/HttpFetch.h"

#include "backup/BackupLockRecord.h"

#include "support/TmpfsMount.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 Page = 4096;

struct SavePath
{
    const char *name;
    // Replaces the file's content with `bytes`, as the client's code does.
    std::function<void(const QString &file, const QByteArray &bytes)> save;
};

void PrintTo(const SavePath &c, std::ostream *out)
{
    *out << c.name;
}

const QByteArray OldText = "[Client]\r\nLoginName=shop-001\r\nPassword=0123456789ABCDEF\r\n";

// What each path writes: the settings grow by one key, the others are replaced.
QByteArray largeValue(qint64 bytes)
{
    return QByteArray(bytes, 'x');
}

const SavePath Paths[] = {
    {"settings",
     [](const QString &file, const QByteArray &bytes) {
         IniFile(file).writeString(u"Client"_s, u"Note"_s, QString::fromLatin1(bytes));
     }},
    {"lock_record",
     [](const QString &file, const QByteArray &bytes) {
         BackupLockRecord(file).write({u"localhost:"_s + QString::fromLatin1(bytes),
                                       u"/srv/DATA.FDB"_s,
                                       QDateTime::currentDateTimeUtc(),
                                       {},
                                       {}});
     }},
    {"download", [](const QString &file, const QByteArray &bytes) { HttpFetch::save(file, bytes); }},
    {"checked_save_file", [](const QString &file, const QByteArray &bytes) { CheckedSaveFile::save(file, bytes); }},
};

class FullDiskSave : public ::testing::TestWithParam<std::tuple<SavePath, qint64>>
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a tmpfs needs root; CI runs the tests as root";
        ASSERT_TRUE(dir.isValid());
    }

    // The file with its old text, then the rest of the disk filled but for `room`.
    void fillAllBut(qint64 room)
    {
        QFile old(file());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write(OldText) == OldText.size());
        old.close();
        QFile filler(dir.filePath(u"filler"_s));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray page(Page, 'f');
        while (filler.write(page) == page.size()) { }
        filler.close();
        if (room > 0) {
            ASSERT_TRUE(filler.resize(filler.size() - room));
        }
    }

    QString file() const { return dir.filePath(u"saved.ini"_s); }

    QTemporaryDir dir;
};

TEST_P(FullDiskSave, KeepsTheOldFileWholeAndSaysSo)
{
    const auto &[path, room] = GetParam();
    const TmpfsMount disk(dir.path(), 16 * Page);
    if (!disk.isMounted())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error().toStdString();
    fillAllBut(room);

    EXPECT_THROW(path.save(file(), largeValue(room + 3 * Page)), Exception);

    QFile saved(file());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), OldText);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{u"filler"_s, u"saved.ini"_s}));
}

// The same paths save once the disk has room again.
TEST_P(FullDiskSave, SavesWhenThereIsRoom)
{
    const auto &[path, room] = GetParam();
    const TmpfsMount disk(dir.path(), 64 * Page);
    if (!disk.isMounted())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error().toStdString();
    fillAllBut(room + 16 * Page);

    path.save(file(), largeValue(room + 3 * Page));

    EXPECT_GE(QFileInfo(file()).size(), room + 3 * Page);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{u"filler"_s, u"saved.ini"_s}));
}

INSTANTIATE_TEST_SUITE_P(EverySavePath, FullDiskSave,
                         ::testing::Combine(::testing::ValuesIn(Paths), ::testing::Values(qint64{0}, Page)),
                         [](const ::testing::TestParamInfo<FullDiskSave::ParamType> &param) {
                             return std::string(std::get<0>(param.param).name)
                                 + (std::get<1>(param.param) == 0 ? "_no_room" : "_one_page_of_room");
                         });

} // namespace
