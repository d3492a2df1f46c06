#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include "platform/held_lock_file.h"

#include <sys/file.h>

using namespace quorvix;

namespace {

// The lock reads to QLockFile as this process's, and QLockFile is refused it.
void expectHeldByThisProcess(const QString &path) {
    QLockFile other(path);
    other.setStaleLockTime(0);
    EXPECT_FALSE(other.tryLock(0));
    qint64 pid = 0;
    QString host, application;
    ASSERT_TRUE(other.getLockInfo(&pid, &host, &application));
    EXPECT_EQ(pid, QCoreApplication::applicationPid());
    EXPECT_EQ(host, QSysInfo::machineHostName());
    EXPECT_FALSE(application.isEmpty());
}

} // namespace

// Held, the lock reads to QLockFile as this process's and is refused to it;
// let go, the file is gone and QLockFile takes the path; one QLockFile holds
// is refused in turn.
TEST(HeldLockFile, QLockFileReadsRespectsAndFollowsIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.lock"));
    {
        HeldLockFile lock(path);
        ASSERT_TRUE(lock.tryLock());
        EXPECT_TRUE(lock.isLocked());
        expectHeldByThisProcess(path);
        HeldLockFile second(path);
        EXPECT_FALSE(second.tryLock());
        lock.unlock();
        EXPECT_FALSE(QFile::exists(path));
    }
    QLockFile qt(path);
    qt.setStaleLockTime(0);
    ASSERT_TRUE(qt.tryLock(0));
    HeldLockFile after(path);
    EXPECT_FALSE(after.tryLock());
    qt.unlock();
    EXPECT_TRUE(after.tryLock());
}

// A lock file left by a process that ended is taken over; the path is free again afterwards.
TEST(HeldLockFile, ALockLeftByAnEndedProcessIsTakenOver) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.lock"));
    QFile left(path);
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    // No process has this id (beyond the largest the system hands out).
    left.write("2147483646\nquorvix\n" + QSysInfo::machineHostName().toUtf8() + "\n" +
               QSysInfo::machineUniqueId() + "\n" + QSysInfo::bootUniqueId() + "\n");
    left.close();
    {
        HeldLockFile lock(path);
        EXPECT_TRUE(lock.tryLock());
    }
    EXPECT_FALSE(QFile::exists(path));
}

// A lock file that names no holder QLockFile could judge: empty (its contents
// lost with the power) or naming this process (its id handed out again after
// a crash). Nobody locking it, it is taken over and made this process's;
// while something still holds it, it is refused and left as it is.
TEST(HeldLockFile, ALockNamingNoOtherHolderIsTakenOverWhenNobodyHoldsIt) {
    const struct {
        const char *left;
        QByteArray contents;
    } cases[] = {{"empty", QByteArray()}, {"this process's id", HeldLockFile::contents()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.left);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("run.lock"));
        QFile left(path);
        ASSERT_TRUE(left.open(QIODevice::ReadWrite));
        ASSERT_EQ(left.write(c.contents), c.contents.size());
        left.flush();
        {
            ASSERT_EQ(::flock(left.handle(), LOCK_EX | LOCK_NB), 0);
            HeldLockFile refused(path);
            EXPECT_FALSE(refused.tryLock());
            ::flock(left.handle(), LOCK_UN);
        }
        left.close();
        QFile unchanged(path);
        ASSERT_TRUE(unchanged.open(QIODevice::ReadOnly));
        EXPECT_EQ(unchanged.readAll(), c.contents);
        unchanged.close();

        HeldLockFile lock(path);
        ASSERT_TRUE(lock.tryLock());
        expectHeldByThisProcess(path);
        lock.unlock();
        EXPECT_FALSE(QFile::exists(path));
    }
}
