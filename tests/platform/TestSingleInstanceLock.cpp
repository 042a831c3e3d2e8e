/*
 * Checks that a guard name has one holder at a time, within a process and across processes, with
 * the lock kept as a file in the runtime directory.
 */
#include "platform/SingleInstanceLock.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(SingleInstanceLock, RefusesASecondHolderUntilTheFirstLetsGo)
{
    SingleInstanceLock first(u"ZLKWClient"_s);
    SingleInstanceLock second(u"ZLKWClient"_s);
    ASSERT_TRUE(first.tryAcquire());
    EXPECT_FALSE(second.tryAcquire());
    first.release();
    EXPECT_TRUE(second.tryAcquire());
}

TEST(SingleInstanceLock, LivesInTheRuntimeDirectoryUnderTheGuardName)
{
    const SingleInstanceLock lock(u"ZLKWClient"_s);
    EXPECT_EQ(lock.location(),
              QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + u"/ZLKWClient.lock"_s);
}

// Another process, here flock(1), holds the lock as a running client would.
TEST(SingleInstanceLock, SeesAHolderInAnotherProcessAndItsDeath)
{
    SingleInstanceLock lock(u"ZLKWClient"_s);
    QProcess holder;
    // With -o the sleeping child does not inherit the lock, so killing flock alone frees it; the
    // word it prints proves the lock is taken before tryAcquire runs.
    holder.start(u"flock"_s, {u"-o"_s, lock.location(), u"-c"_s, u"echo held; exec sleep 10"_s});
    ASSERT_TRUE(holder.waitForReadyRead(5000));
    EXPECT_FALSE(lock.tryAcquire());
    holder.kill();
    holder.waitForFinished();
    EXPECT_TRUE(lock.tryAcquire());
}

} // namespace
