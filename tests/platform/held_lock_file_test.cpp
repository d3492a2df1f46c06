#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include "platform/held_lock_file.h"

using namespace quorvix;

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
        QLockFile other(path);
        other.setStaleLockTime(0);
        EXPECT_FALSE(other.tryLock(0));
        qint64 pid = 0;
        QString host, application;
        ASSERT_TRUE(other.getLockInfo(&pid, &host, &application));
        EXPECT_EQ(pid, QCoreApplication::applicationPid());
        EXPECT_EQ(host, QSysInfo::machineHostName());
        EXPECT_FALSE(application.isEmpty());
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
