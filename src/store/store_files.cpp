#include "store/store_files.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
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

StoreFileStamp stampOf(const struct stat &info) {
    return StoreFileStamp{qint64(info.st_size),
                          qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

} // namespace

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
