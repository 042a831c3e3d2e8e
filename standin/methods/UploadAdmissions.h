#pragma once

#include <QMutex>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>

// The uploads the service admitted and is still receiving. Each counts
// against its account's uploads of the day, and holds the room on disk
// its announced length has yet to take, from its admission until it is
// stored or given up; so neither parallel uploads of one account nor
// streams the service would refuse at their end can take more than the
// account's day or the disk allows.
class UploadAdmissions
{
public:
    // One admitted upload; it counts as running while the ticket lives.
    class Ticket
    {
    public:
        Ticket(UploadAdmissions &admissions, std::list<Ticket *>::iterator entry, QString account,
               std::int64_t announced);
        ~Ticket();
        Ticket(const Ticket &) = delete;
        Ticket &operator=(const Ticket &) = delete;

        // Where the archive counts the bytes it has put on disk.
        std::shared_ptr<std::atomic<std::int64_t>> written() const { return m_written; }

    private:
        friend class UploadAdmissions;

        UploadAdmissions &m_admissions;
        std::list<Ticket *>::iterator m_entry;
        QString m_account;
        std::int64_t m_announced;
        std::shared_ptr<std::atomic<std::int64_t>> m_written = std::make_shared<std::atomic<std::int64_t>>(0);
    };

    struct Request
    {
        QString account;
        std::int64_t announced;
        int dailyUploads;
        std::int64_t margin;
        // Asked while no other upload is admitted or ends.
        std::function<int()> storedToday;
        // Bytes free on the archives' disk; negative when unknown.
        std::function<std::int64_t()> freeBytes;
    };

    // Throws Exception with the text the client shows when the account's
    // stored and running uploads reach its day, or when the disk has not
    // the announced bytes and the margin beyond what the running uploads
    // are still to write.
    std::unique_ptr<Ticket> admit(const Request &request);

    // The refusal of an account whose day is full, as the client knows it.
    static QString dayFull(int dailyUploads);

private:
    void release(std::list<Ticket *>::iterator entry);

    QMutex m_mutex;
    std::list<Ticket *> m_running;
};
