/*
 * Reads, writes, lists and examines the files of a store. Existing files are replaced by atomic
 * writers and new ones are created exclusively; a failure of either becomes one kind of error,
 * which setWriteError builds from the file name and the reason. Listings and reads take a file's
 * stamp from an open descriptor. The functions keep no state between calls, and only the
 * background flush works on another thread.
 */
#include "store/store_files.h"

#include <QFile>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/file_helpers.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "platform/atomic_file.h"
#include "platform/quorvix_error.h"
#include "platform/string_table.h"

namespace quorvix {

namespace {

// The message shows just the file name; the system's reason goes into the details.
void setWriteError(QuorvixError *error, const QString &path, const QString &reason) {
    setError(error,
             QuorvixErrorWithDetails(
                 StoreErrorWriteFailed,
                 localizedString(QStringLiteral("store_error_cannot_write")).arg(QFileInfo(path).fileName()),
                 reason));
}

} // namespace

bool writeStoreFileAtomically(const QString &path, const QByteArray &data, QuorvixError *error,
                              StoreFileStamp *written) {
    QString reason;
    if (writeFileAtomically(path, data, &reason, written))
        return true;
    setWriteError(error, path, reason);
    return false;
}

bool writeStoreMapDocument(const QString &path, MindMap *mindMap, QuorvixError *error,
                           StoreFileStamp *written, QByteArray *sha1, bool flushedToDisk) {
    // The hash grows with the pieces the writer hands over, so the file need not be read back.
    // Without a sha1 target the pieces are not hashed.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QString reason;
    const bool ok = QvrxMindMapWriter::writeMindMapToFile(
        mindMap, path, &reason, written,
        [&hash, sha1](const QByteArray &piece) {
            if (sha1)
                hash.addData(piece);
            return true;
        },
        flushedToDisk);
    if (!ok) {
        setWriteError(error, path, reason);
        return false;
    }
    // Set only after a successful write; on failure the caller's value stays as it was.
    if (sha1)
        *sha1 = hash.result();
    return true;
}

void flushStoreFileToDiskMeanwhile(const QString &path) {
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.isEmpty())
        return;
    // Returns before the flush is done and reports no result. The job holds its own copy of the
    // encoded path, and a file that has gone by then is passed over.
    QThreadPool::globalInstance()->start([encoded] {
        const int fd = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
        const qsizetype slash = encoded.lastIndexOf('/');
        // Flushing a file does not flush its name, which belongs to the folder. "/a/b" gives "/a",
        // "/b" gives "/", and a bare "b" gives ".".
        const QByteArray folder = slash > 0 ? encoded.left(slash) : QByteArray(slash == 0 ? "/" : ".");
        const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd >= 0) {
            ::fsync(folderFd);
            ::close(folderFd);
        }
    });
}

bool storePathIsTaken(const QString &path) {
    // lstat looks at a link itself, so a link to nowhere counts as taken too.
    struct stat info {};
    if (path.isEmpty())
        return true;
    // A name that cannot be examined counts as taken: nothing is written there.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 || errno != ENOENT;
}

QString setStoreFileAside(const QString &path) {
    // "a.qvrx" becomes "a.qvrx.unreadable", then "a.qvrx.unreadable-1" and so on. The new ending
    // also keeps the file out of listings by its old extension.
    QString target = path + QStringLiteral(".unreadable");
    for (int n = 1; somethingExistsAt(target); ++n)
        target = path + QStringLiteral(".unreadable-%1").arg(n);
    // An empty result means the file still has its old name. QFile::rename does not overwrite, so
    // a target that appears meanwhile makes it fail.
    return QFile::rename(path, target) ? target : QString();
}

NewStoreFileResult createNewStoreFile(const QString &path, const QByteArray &data, const QDateTime &modified,
                                      QuorvixError *error, FolderSync folderSync) {
    int failure = 0;
    const NewStoreFileResult result = createFileExclusively(path, data, modified, &failure, folderSync);
    // An existing file is an outcome of its own and leaves the error untouched.
    if (result == NewStoreFileResult::Failed)
        setWriteError(error, path, systemErrorString(failure));
    return result;
}

StoreFileStamp storeFileStamp(const QString &path) {
    return fileStampOfPath(path);
}

QStringList storeFileNamesWithExtension(const QString &folder, const QString &extension) {
    QStringList names;
    DIR *dir = folder.isEmpty() ? nullptr : ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    const QString suffix = QLatin1Char('.') + extension;
    while (const struct dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        // The name must be longer than the suffix, so a file called just ".qvrx" is left out. The
        // type is not checked here, and a folder with such a name is listed.
        if (name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseSensitive))
            names.append(name);
    }
    ::closedir(dir);
    // readdir gives no fixed order; sorting makes the result repeatable.
    names.sort();
    return names;
}

QList<StoreFolderEntry> storeFolderEntriesWithExtension(const QString &folder, const QString &extension) {
    QList<StoreFolderEntry> entries;
    DIR *dir = folder.isEmpty() ? nullptr : ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return entries;
    const QString suffix = QLatin1Char('.') + extension;
    // The descriptor belongs to the directory stream and is closed with it, so it must not be
    // closed separately.
    const int fd = ::dirfd(dir);
    while (const struct dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name.size() <= suffix.size() || !name.endsWith(suffix, Qt::CaseSensitive))
            continue;
        struct stat info {};
        // Looked up relative to the open directory. Links are followed: one to a regular file is
        // listed with its target's stamp, a dangling one is dropped.
        if (::fstatat(fd, entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode))
            entries.append({name, fileStampFromStat(info)});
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
    // Checked on the open descriptor, so the file examined is the file read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return QByteArray();
    }
    // Starts empty but not null, which lets callers tell an empty file from a failed read.
    QByteArray data("");
    // The size is only a hint; the loop reads to the end even if the file has grown.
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
            // A read interrupted by a signal is tried again; other errors end the loop.
            ok = false;
            break;
        }
    }
    ::close(fd);
    // Drops what was read so far, so a partial file is not returned as a whole one.
    if (!ok)
        return QByteArray();
    // Describes the file as it was before the first read, and is set only on success.
    if (stamp)
        *stamp = fileStampFromStat(info);
    return data;
}

} // namespace quorvix
