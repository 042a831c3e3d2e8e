/*
 * Admits uploads under a mutex, weighing each request against the account's stored and running
 * uploads and the disk room the running ones have yet to fill. An admitted upload stays in
 * m_running until its ticket is destroyed, which takes the same lock again to erase the entry.
 */
#include "methods/UploadAdmissions.h"

#include "common/Exception.h"

#include <QMutexLocker>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

UploadAdmissions::Ticket::Ticket(UploadAdmissions &admissions, std::list<Ticket *>::iterator entry, QString account,
                                 std::int64_t announced)
    : m_admissions(admissions)
    , m_entry(entry)
    , m_account(std::move(account))
    , m_announced(announced)
{
}

UploadAdmissions::Ticket::~Ticket()
{
    m_admissions.release(m_entry);
}

std::unique_ptr<UploadAdmissions::Ticket> UploadAdmissions::admit(const Request &request)
{
    const QMutexLocker lock(&m_mutex);
    int uploads = request.storedToday();
    std::int64_t stillToWrite = 0;
    for (const Ticket *ticket : m_running) {
        if (ticket->m_account == request.account)
            ++uploads;
        // A stream that has written more than it announced counts as zero here, not as room given
        // back.
        stillToWrite += std::max<std::int64_t>(0, ticket->m_announced - ticket->m_written->load());
    }
    if (uploads >= request.dailyUploads)
        throw Exception(dayFull(request.dailyUploads));
    const std::int64_t free = request.freeBytes();
    // With 500 MB free, 300 still to write, 150 announced and a margin of 64, 200 is below 214 and
    // the upload is refused.
    if (free >= 0 && free - stillToWrite < request.announced + request.margin)
        throw Exception(u"服务器磁盘空间不足，请稍后再上传"_s);
    // The ticket needs its own iterator, so a null entry goes in first; the lock hides it from
    // other threads.
    const auto entry = m_running.insert(m_running.end(), nullptr);
    auto ticket = std::make_unique<Ticket>(*this, entry, request.account, request.announced);
    *entry = ticket.get();
    return ticket;
}

QString UploadAdmissions::dayFull(int dailyUploads)
{
    return u"今天已上传"_s + QString::number(dailyUploads) + u"次，不能再上传"_s;
}

void UploadAdmissions::release(std::list<Ticket *>::iterator entry)
{
    const QMutexLocker lock(&m_mutex);
    m_running.erase(entry);
}
