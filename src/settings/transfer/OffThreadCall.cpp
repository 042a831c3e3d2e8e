#include "settings/transfer/OffThreadCall.h"

#include "common/NetworkWaits.h"

#include <QEventLoop>
#include <QThread>

#include <exception>
#include <memory>

void OffThreadCall::run(const std::function<void()> &work)
{
    std::exception_ptr failure;
    const std::unique_ptr<QThread> thread(QThread::create([&work, &failure] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    // Queued to this thread, so it is seen even when the work ends before
    // the loop starts.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    {
        const NetworkWaits::Scope waiting;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    thread->wait();
    if (failure)
        std::rethrow_exception(failure);
}
