// The packing stage: the 7-Zip library in place (downloaded and verified
// when it is missing), then one 7z archive of the snapshot, read back and
// decoded before anything is uploaded: a damaged archive is found while
// the database it came from is still at hand.
#include "backup/UploadJob.h"

#include "common/Exception.h"
#include "platform/AppMessageBox.h"

#include "settings/ProgramState.h"
#include "settings/TAppInfo.h"
#include "settings/http/TInternetForm.h"

#include "backup/UploadJobView.h"
#include "backup/UploadState.h"
#include "backup/WorkFolder.h"
#include "backup/sevenzip/CheckArchive.h"
#include "backup/sevenzip/CompressFile.h"
#include "backup/sevenzip/SevenZipAbi.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

const QString LibraryName = QString::fromUtf16(SevenZip::LibraryFileName);

QByteArray sha256Of(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result().toHex();
}

QString megabytes(std::uint64_t bytes)
{
    return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1);
}

} // namespace

void UploadJob::CompressBackUp(bool checkDataBase, Values &values)
{
    UploadState &state = m_seams.state;
    const QString library = m_seams.programState.AppPath + LibraryName;
    if (!QFileInfo::exists(library) && !FetchLibrary(library, values)) {
        m_seams.messages.information(values.ToolMessage);
        return;
    }
    Announce(u"正在压缩数据"_s);
    m_seams.view.setInfo(u"正在压缩数据！"_s);
    m_seams.view.setDescription(u"压缩过程中程序可能无响应!请耐心等待"_s);
    m_seams.view.breathe();

    QString source;
    if (checkDataBase && QFileInfo::exists(BackupFile())) {
        source = BackupFile();
        values.PackedExt = u"gbk"_s;
    } else {
        source = state.FBackUpDBPath;
        values.PackedExt = state.objectNames.value(0);
    }
    const QString entryName = EntryName();
    // An archive without the database must never be uploaded as a backup.
    if (!QFileInfo(source).isFile())
        throw Exception(u"找不到要压缩的文件："_s + source);
    workFolder().checkTarget(state.BackDir + entryName, source);
    // The entry's time is the database's, not that of the copy or the backup.
    WorkFolder::stamp(source, values.DataBaseTime);

    QElapsedTimer sinceBreath;
    sinceBreath.start();
    const auto progress = [this, &sinceBreath](std::uint64_t done, std::uint64_t total) {
        if (sinceBreath.elapsed() >= 200) {
            m_seams.view.setDescription(
                u"正在压缩：%1 MB / %2 MB，请耐心等待"_s.arg(megabytes(done), megabytes(total)));
            m_seams.view.breathe();
            sinceBreath.restart();
        }
        return true;
    };
    CompressFile(library, source, entryName, state.BackDir, state.FDBRarPath, progress);
    m_seams.view.setDescription(QString());
    if (TAppInfo(m_seams.programFile).CheckArchive())
        CheckArchive(library, state.FDBRarPath, entryName, static_cast<std::uint64_t>(QFileInfo(source).size()),
                     [this](std::uint64_t, std::uint64_t) {
                         m_seams.view.breathe();
                         return true;
                     });
}

// The library is code: a downloaded one is used only when its SHA-256 is
// the pinned one, and it takes its place only after that check. Its pinned
// size bounds the download.
bool UploadJob::FetchLibrary(const QString &libraryFile, Values &values)
{
    const TAppInfo settings(m_seams.programFile);
    const QString download = libraryFile + u".download"_s;
    values.ToolMessage.clear();
    if (!TInternetForm(settings.DownloadTimeout(), settings.DownloadDeadline())
             .GetHttpFile(download, settings.DownloadBase() + u"/down/"_s + LibraryName, values.ToolMessage,
                          settings.SevenZipSize() + HttpFetch::SizeMargin))
        return false;
    if (sha256Of(download) != settings.SevenZipSha256().toLower().toLatin1() || !QFile::rename(download, libraryFile)) {
        QFile::remove(download);
        values.ToolMessage = u"下载数据出错!\r"_s + LibraryName + u"校验失败，未使用。"_s;
        return false;
    }
    return true;
}
