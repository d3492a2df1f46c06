#include "platform/held_lock_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvix {

namespace {

// Writes the whole of the data at the start of the file; false on failure.
bool writeAllAtStart(int fd, const QByteArray &data) {
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t step =
            ::pwrite(fd, data.constData() + written, size_t(data.size() - written), off_t(written));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            return false;
        written += step;
    }
    return true;
}

// Whether the lock file names no holder that QLockFile could judge: empty (its
// contents never reached the disk before the system went down, or its maker
// died before writing them) or naming this very process (its id handed out
// again, as where processes are numbered afresh at every start: this process
// holds no lock it has not taken, yet QLockFile finds it running).
bool namesNoOtherHolder(int fd) {
    char head[64];
    ssize_t got = -1;
    do {
        got = ::pread(fd, head, sizeof head, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return false;
    if (got == 0)
        return true;
    const QByteArray firstLine = QByteArray(head, got).split('\n').first();
    bool isNumber = false;
    const qint64 pid = firstLine.toLongLong(&isNumber);
    return isNumber && pid == QCoreApplication::applicationPid();
}

} // namespace

HeldLockFile::HeldLockFile(QString path) : m_path(std::move(path)) {}

HeldLockFile::~HeldLockFile() {
    unlock();
}

QByteArray HeldLockFile::contents() {
    const qint64 pid = QCoreApplication::applicationPid();
    // The program as the process table names it, as QLockFile records it.
    const QString program =
        QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid))).fileName();
    return QByteArray::number(pid) + '\n' + program.toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() +
           '\n' + QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId() + '\n';
}

bool HeldLockFile::tryLock() {
    if (isLocked())
        return true;
    const QByteArray name = QFile::encodeName(m_path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno != EEXIST)
            return false;
        // Held, or left by a process that ended: QLockFile tells them apart.
        auto lock = std::make_unique<QLockFile>(m_path);
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            return takeOverUnheld();
        m_taken = std::move(lock);
        return true;
    }
    // Held while the process runs: QLockFile does not take a locked file for stale.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        // Taken over as left empty in the moment between making it and locking it.
        ::close(fd);
        return false;
    }
    if (!writeAllAtStart(fd, contents())) {
        ::close(fd);
        ::unlink(name.constData());
        return false;
    }
    m_fd = fd;
    return true;
}

bool HeldLockFile::takeOverUnheld() {
    // Every holder, this class and QLockFile alike, keeps an flock on the file
    // from the moment it is made: a file nobody locks has no live holder.
    const QByteArray name = QFile::encodeName(m_path);
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat opened {};
    struct stat named {};
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && namesNoOtherHolder(fd) &&
                       // Still the file at the path, not one its holder removed meanwhile.
                       ::fstat(fd, &opened) == 0 && ::stat(name.constData(), &named) == 0 &&
                       opened.st_dev == named.st_dev && opened.st_ino == named.st_ino &&
                       ::ftruncate(fd, 0) == 0 && writeAllAtStart(fd, contents());
    if (!taken) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void HeldLockFile::unlock() {
    if (m_taken) {
        m_taken->unlock();
        m_taken.reset();
    }
    if (m_fd >= 0) {
        // Removed while still held, so no other process takes it for stale in between.
        ::unlink(QFile::encodeName(m_path).constData());
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace quorvix
