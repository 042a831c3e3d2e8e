#include "methods/TUpdateRule.h"

#include "common/Exception.h"

#include "service/datapacket/DataPacketInput.h"

#include "connection/SessionState.h"
#include "methods/ReceivedUpload.h"
#include "program/ServiceContext.h"
#include "stores/AccountStore.h"
#include "stores/ArchiveStore.h"
#include "stores/UploadLog.h"

#include <QMutexLocker>

using namespace Qt::StringLiterals;

namespace {

constexpr std::int64_t BytesPerMegabyte = 1024 * 1024;
constexpr std::int64_t CurrencyScale = 10'000;

QString megabytes(std::int64_t currency)
{
    return QString::number(static_cast<double>(currency) / CurrencyScale, 'f', 2);
}

QString tooLarge(const Account &account)
{
    return u"文件大小超过账户的上传上限（"_s + megabytes(account.limitSize) + u"MB）"_s;
}

} // namespace

TUpdateRule::TUpdateRule(MethodScope scope)
    : m_scope(scope)
{
}

bool TUpdateRule::UpdateFile(ReceivedUpload &aFileData)
{
    const Account account = signedInAccount(aFileData);
    if (!ArchiveStore::isPlainFileName(aFileData.fileName))
        throw Exception(u"文件名不合法："_s + aFileData.fileName);
    if (aFileData.fileBytes() == 0)
        throw Exception(u"上传的文件为空"_s);

    const QMutexLocker lock(&m_scope.context.uploadLock);
    checkQuota(account, aFileData);
    const QString storedPath = aFileData.file->commit(aFileData.fileName);
    try {
        record(account, aFileData, storedPath);
    } catch (...) {
        ArchiveStore(m_scope.context.config.archiveDirectory()).remove(storedPath);
        throw;
    }
    return true;
}

bool TUpdateRule::UpdateFile(const QByteArray &aFileData)
{
    DataPacketBuffer packet(aFileData);
    ReceivedUpload upload = receive(packet);
    return UpdateFile(upload);
}

// Everything that could refuse the upload at its end and can be known at
// its start is checked here, before its stream is pulled: its day, its
// room on disk. From here it counts as running.
ReceivedUpload TUpdateRule::receive(DataPacketInput &packet)
{
    const Account account = admit(packet.size());
    const ArchiveStore archives(m_scope.context.config.archiveDirectory());
    const QDate today = m_scope.context.clock->now().date();
    std::shared_ptr<UploadAdmissions::Ticket> admission = m_scope.context.uploads.admit(
        {account.name, packet.size(), DailyUploads, m_scope.context.config.freeSpaceMargin,
         [&] { return UploadLog(m_scope.database).countOn(account.name, today).total; },
         [&] { return archives.freeBytes(); }});
    ReceivedUpload upload = ReceivedUpload::read(packet, [&] {
        IncomingArchive archive = archives.receive(account.name);
        archive.countInto(admission->written());
        return archive;
    });
    upload.admission = std::move(admission);
    return upload;
}

Account TUpdateRule::admit(std::int64_t packetBytes)
{
    std::optional<Account> account;
    if (!m_scope.session.signedInAccount.isEmpty())
        account = AccountStore(m_scope.database).find(m_scope.session.signedInAccount);
    if (!account)
        throw Exception(u"未登录或用户不符"_s);
    const std::int64_t allowed = account->limitSize * BytesPerMegabyte / CurrencyScale + PacketAllowance;
    if (packetBytes > allowed)
        throw Exception(tooLarge(*account));
    return *account;
}

Account TUpdateRule::signedInAccount(const ReceivedUpload &upload)
{
    m_scope.session.require(upload.userName);
    std::optional<Account> account = AccountStore(m_scope.database).find(m_scope.session.signedInAccount);
    if (!account)
        throw Exception(u"用户不存在，请检查登录设置"_s);
    return *account;
}

void TUpdateRule::checkQuota(const Account &account, const ReceivedUpload &upload)
{
    const QDate today = m_scope.context.clock->now().date();
    if (UploadLog(m_scope.database).countOn(account.name, today).total >= DailyUploads)
        throw Exception(UploadAdmissions::dayFull(DailyUploads));
    if (exceedsLimit(upload.fileBytes(), account.limitSize))
        throw Exception(tooLarge(account));
}

void TUpdateRule::record(const Account &account, const ReceivedUpload &upload, const QString &storedPath)
{
    UploadLogEntry entry;
    entry.date = m_scope.context.clock->now();
    entry.userName = account.name;
    entry.clientName = account.clientName;
    entry.clientPath = upload.clientPath;
    entry.serverPath = storedPath;
    entry.type = upload.type;
    entry.fileSize = static_cast<double>(upload.fileSize) / CurrencyScale;
    entry.remark = upload.remark;
    entry.ip = upload.ip;
    UploadLog(m_scope.database).insert(entry);
}

bool TUpdateRule::exceedsLimit(std::int64_t bytes, std::int64_t limitSize)
{
    const std::int64_t scaled = bytes * CurrencyScale;
    std::int64_t rounded = scaled / BytesPerMegabyte;
    const std::int64_t twiceRest = scaled % BytesPerMegabyte * 2;
    if (twiceRest > BytesPerMegabyte || (twiceRest == BytesPerMegabyte && rounded % 2 != 0))
        ++rounded;
    return rounded > limitSize;
}
