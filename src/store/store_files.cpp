#include "store/store_files.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/quorvix_error.h"
#include "platform/string_table.h"

namespace quorvix {

bool writeStoreFileAtomically(const QString &path, const QByteArray &data, QuorvixError *error) {
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok && file.write(data) != data.size())
        ok = false;
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();
    if (!ok) {
        const QString reason = file.errorString();
        setError(
            error,
            QuorvixErrorWithDetails(
                StoreErrorWriteFailed,
                localizedString(QStringLiteral("store_error_cannot_write")).arg(QFileInfo(path).fileName()),
                reason));
    }
    return ok;
}

namespace {

// The process's file creation mask, read once without changing it.
mode_t creationMask() {
    static const mode_t mask = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("Umask:"))
                    return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
            }
        }
        return mode_t(022);
    }();
    return mask;
}

bool writeAllTo(int fd, const QByteArray &data) {
    const char *next = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, next, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        next += n;
        left -= n;
    }
    return true;
}

// Writes the data into the open file and dates it; false when a step failed.
bool fillOpenFile(int fd, const QByteArray &data, const QDateTime &modified) {
    bool ok = writeAllTo(fd, data);
    if (ok && modified.isValid()) {
        const qint64 ms = modified.toMSecsSinceEpoch();
        struct timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = time_t(ms / 1000);
        times[1].tv_nsec = long(ms % 1000) * 1000000;
        if (times[1].tv_nsec < 0) {
            times[1].tv_sec -= 1;
            times[1].tv_nsec += 1000000000;
        }
        ok = ::futimens(fd, times) == 0;
    }
    return ok;
}

// Fills the open file, gives it the usual permissions, dates it and closes it.
bool fillNewFile(int fd, const QByteArray &data, const QDateTime &modified) {
    const bool ok = ::fchmod(fd, 0666 & ~creationMask()) == 0 && fillOpenFile(fd, data, modified);
    return ::close(fd) == 0 && ok;
}

NewStoreFileResult failNewFile(QuorvixError *error, const QString &path, int errorNumber) {
    setError(error,
             QuorvixErrorWithDetails(
                 StoreErrorWriteFailed,
                 localizedString(QStringLiteral("store_error_cannot_write")).arg(QFileInfo(path).fileName()),
                 QString::fromLocal8Bit(::strerror(errorNumber))));
    return NewStoreFileResult::Failed;
}

StoreFileStamp stampOf(const struct stat &info) {
    return StoreFileStamp{qint64(info.st_size),
                          qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

} // namespace

bool storePathIsTaken(const QString &path) {
    struct stat info {};
    if (path.isEmpty())
        return true;
    // A name that cannot be examined counts as taken: nothing is written there.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 || errno != ENOENT;
}

NewStoreFileResult createNewStoreFile(const QString &path, const QByteArray &data, const QDateTime &modified,
                                      QuorvixError *error) {
    if (path.isEmpty())
        return failNewFile(error, path, ENOENT);
    const QByteArray target = QFile::encodeName(path);
    // Best: an unnamed file in the folder that gets its name once complete.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int unnamed = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (unnamed >= 0) {
        if (!fillOpenFile(unnamed, data, modified)) {
            const int failure = errno;
            ::close(unnamed);
            return failNewFile(error, path, failure);
        }
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(unnamed);
        const int linked =
            ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW);
        const int failure = errno;
        const bool closed = ::close(unnamed) == 0;
        if (linked == 0) {
            if (closed)
                return NewStoreFileResult::Created;
            ::unlink(target.constData());
            return failNewFile(error, path, EIO);
        }
        if (failure == EEXIST)
            return NewStoreFileResult::Exists;
        if (failure != ENOENT && failure != EPERM && failure != EOPNOTSUPP)
            return failNewFile(error, path, failure);
        // Without /proc the unnamed file cannot be named: a scratch name instead.
    } else if (errno == ENOENT || errno == ENOTDIR) {
        return failNewFile(error, path, errno);
    }
    QByteArray scratch = QFile::encodeName(QFileInfo(path).absolutePath()) + "/.quorvix-new-XXXXXX";
    const int scratchFd = ::mkostemp(scratch.data(), O_CLOEXEC);
    if (scratchFd >= 0) {
        if (!fillNewFile(scratchFd, data, modified)) {
            const int failure = errno;
            ::unlink(scratch.constData());
            return failNewFile(error, path, failure);
        }
        // link() never replaces and never follows a link at the new name.
        const int linked = ::link(scratch.constData(), target.constData());
        const int failure = errno;
        ::unlink(scratch.constData());
        if (linked == 0)
            return NewStoreFileResult::Created;
        if (failure == EEXIST)
            return NewStoreFileResult::Exists;
        if (failure != EPERM && failure != EOPNOTSUPP && failure != ENOSYS)
            return failNewFile(error, path, failure);
    } else if (errno == ENOENT || errno == ENOTDIR) {
        return failNewFile(error, path, errno);
    }
    // A file system without links: created exclusively where it stays.
    const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno == EEXIST ? NewStoreFileResult::Exists : failNewFile(error, path, errno);
    if (!fillNewFile(fd, data, modified)) {
        const int failure = errno;
        ::unlink(target.constData());
        return failNewFile(error, path, failure);
    }
    return NewStoreFileResult::Created;
}

StoreFileStamp storeFileStamp(const QString &path) {
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return StoreFileStamp();
    return stampOf(info);
}

QStringList storeFileNamesWithExtension(const QString &folder, const QString &extension) {
    QStringList names;
    DIR *dir = folder.isEmpty() ? nullptr : ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    const QString suffix = QLatin1Char('.') + extension;
    while (const struct dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseSensitive))
            names.append(name);
    }
    ::closedir(dir);
    names.sort();
    return names;
}

QList<StoreFolderEntry> storeFolderEntriesWithExtension(const QString &folder, const QString &extension) {
    QList<StoreFolderEntry> entries;
    DIR *dir = folder.isEmpty() ? nullptr : ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return entries;
    const QString suffix = QLatin1Char('.') + extension;
    const int fd = ::dirfd(dir);
    while (const struct dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name.size() <= suffix.size() || !name.endsWith(suffix, Qt::CaseSensitive))
            continue;
        struct stat info {};
        if (::fstatat(fd, entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode))
            entries.append({name, stampOf(info)});
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const StoreFolderEntry &a, const StoreFolderEntry &b) { return a.name < b.name; });
    return entries;
}

// Plain system calls: start-up reads every map file of the store, and the
// size known from the open file saves growing the buffer.
QByteArray readStoreFile(const QString &path, StoreFileStamp *stamp) {
    if (path.isEmpty())
        return QByteArray();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return QByteArray();
    }
    QByteArray data("");
    data.reserve(qsizetype(info.st_size));
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            data.append(buffer, qsizetype(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    if (!ok)
        return QByteArray();
    if (stamp)
        *stamp = stampOf(info);
    return data;
}

} // namespace quorvix
