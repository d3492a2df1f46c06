#include "platform/held_lock_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quorvix {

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
            return false;
        m_taken = std::move(lock);
        return true;
    }
    // Held while the process runs: QLockFile does not take a locked file for stale.
    ::flock(fd, LOCK_EX | LOCK_NB);
    const QByteArray data = contents();
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t step = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0) {
            ::close(fd);
            ::unlink(name.constData());
            return false;
        }
        written += step;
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
