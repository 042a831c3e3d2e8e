#include "TUpdateRule.h"

#include "AccountStore.h"
#include "ArchiveStore.h"
#include "Exception.h"
#include "ReceivedUpload.h"
#include "ServiceContext.h"
#include "SessionState.h"
#include "UploadLog.h"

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

bool TUpdateRule::UpdateFile(const QByteArray &aFileData)
{
    const ReceivedUpload upload = ReceivedUpload::fromPacket(aFileData);
    const Account account = signedInAccount(upload);
    if (!ArchiveStore::isPlainFileName(upload.fileName))
        throw Exception(u"文件名不合法："_s + upload.fileName);
    if (upload.file.isEmpty())
        throw Exception(u"上传的文件为空"_s);

    const QMutexLocker lock(&m_scope.context.uploadLock);
    checkQuota(account, upload);
    const ArchiveStore archives(m_scope.context.config.archiveDirectory());
    const QString storedPath = archives.store(account.name, upload.fileName, upload.file);
    try {
        record(account, upload, storedPath);
    } catch (...) {
        archives.remove(storedPath);
        throw;
    }
    return true;
}

std::int64_t TUpdateRule::admitUpload(std::int64_t announcedBytes)
{
    std::optional<Account> account;
    if (!m_scope.session.signedInAccount.isEmpty())
        account = AccountStore(m_scope.database).find(m_scope.session.signedInAccount);
    if (!account)
        throw Exception(u"未登录或用户不符"_s);
    const std::int64_t allowed = account->limitSize * BytesPerMegabyte / CurrencyScale + PacketAllowance;
    if (announcedBytes > allowed)
        throw Exception(tooLarge(*account));
    return allowed;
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
        throw Exception(u"今天已上传"_s + QString::number(DailyUploads) + u"次，不能再上传"_s);
    if (exceedsLimit(upload.file.size(), account.limitSize))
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
