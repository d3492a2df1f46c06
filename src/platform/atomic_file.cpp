#include "platform/atomic_file.h"

#include "platform/kept_threads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvix {

namespace {

// Between a file's name and the letters mkostemp() fills in, in the name of a temporary file.
constexpr char TemporaryMark[] = ".qvsave-";

// When this process started, near enough: the program's files are loaded before anything is written.
const qint64 ProcessStartMs = QDateTime::currentMSecsSinceEpoch();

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

// Writes everything, retrying interrupted and short writes; the error number
// of the failure otherwise (a write that takes nothing counts as a full disk).
int writeAllTo(int fd, const char *data, qint64 length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, size_t(length));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        data += n;
        length -= n;
    }
    return 0;
}

// Flushes the file to the disk. File systems that cannot (some network and
// virtual ones) answer EINVAL; that is no failure of the write.
int syncToDisk(int fd) {
    if (::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP)
        return 0;
    return errno;
}

// A rename or a new name reaches the disk with its folder's entry.
void syncFolderAt(const QByteArray &folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void syncFolderOf(const QByteArray &path) {
    const qsizetype slash = path.lastIndexOf('/');
    syncFolderAt(slash > 0 ? path.left(slash) : slash == 0 ? QByteArray("/") : QByteArray("."));
}

// Bytes written before their writeback to the disk is started: the disk then
// works while the rest is still being written, and the flush at the end waits
// only for the last of them.
constexpr qint64 kEarlyWritebackBytes = 256 * 1024;

// A replaced file at least this large is let go on a thread of its own: giving
// back its pages and blocks takes about as long as writing it did.
constexpr qint64 kReleasedAsideBytes = 256 * 1024;

// Holds on to the file about to be replaced, so that the rename does not free
// it; -1 when there is none or it is small enough to be freed at once.
int holdReplacedFile(const QByteArray &target) {
    const int fd = ::open(target.constData(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < kReleasedAsideBytes) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Threads kept for the work around file writes (a streamed file's writing, the
// freeing of a replaced file): an idle one is woken instead of a new thread
// being started for each save. Made once and never destroyed, so that no
// write at exit waits for it.
QThreadPool &fileThreads() {
    static QThreadPool *const pool = makeKeptThreadPool(4, 60 * 1000);
    return *pool;
}

// Runs the job on a kept thread, or on a new thread of its own when none is
// free (so that a job never waits for another one to end); false when no
// thread could be had at all.
bool runOnFileThread(const std::function<void()> &job) {
    if (fileThreads().tryStart(job))
        return true;
    try {
        std::thread(job).detach();
        return true;
    } catch (const std::system_error &) {
        return false;
    }
}

// Lets go of a held file: its last reference, freed off the caller's thread.
void releaseReplacedFile(int fd) {
    if (fd >= 0 && !runOnFileThread([fd] { ::close(fd); }))
        ::close(fd);
}

// The file a path names: the target of a link (dangling or not), else the path.
QByteArray resolvedTarget(const QString &path) {
    const QFileInfo info(path);
    QString target = info.absoluteFilePath();
    if (info.isSymLink()) {
        const QString canonical = info.canonicalFilePath();
        target = canonical.isEmpty() ? info.symLinkTarget() : canonical;
    }
    return QFile::encodeName(target);
}

// Gives the new file the owner and group of the file it replaces, as far as the
// system lets this process: a map shared through its group stays the group's, and
// one the super-user saves stays its owner's. Who may not change the owner still
// keeps the group when it is one of theirs; otherwise the new file is theirs, as
// any file they make. Before the permissions, which a change of owner trims.
void keepOwnerAndGroup(int fd, const struct stat &replaced) {
    struct stat made {};
    if (::fstat(fd, &made) != 0 || (made.st_uid == replaced.st_uid && made.st_gid == replaced.st_gid))
        return;
    if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0 && made.st_gid != replaced.st_gid)
        ::fchown(fd, uid_t(-1), replaced.st_gid);
}

// Writes, dates (when the date is valid) and flushes the open file; 0 or the error number.
int fillOpenFile(int fd, const QByteArray &data, const QDateTime &modified) {
    if (const int failure = writeAllTo(fd, data.constData(), data.size()))
        return failure;
    if (modified.isValid()) {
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
        if (::futimens(fd, times) != 0)
            return errno;
    }
    return syncToDisk(fd);
}

// Fills the open file, gives it the usual permissions and closes it; 0 or the error number.
int fillNewFile(int fd, const QByteArray &data, const QDateTime &modified) {
    int failure = ::fchmod(fd, 0666 & ~creationMask()) == 0 ? fillOpenFile(fd, data, modified) : errno;
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    return failure;
}

NewFileResult failed(int *errorNumber, int failure) {
    if (errorNumber)
        *errorNumber = failure;
    return NewFileResult::Failed;
}

} // namespace

FileStamp fileStampFromStat(const struct stat &info) {
    return FileStamp{qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                     quint64(info.st_ino), quint64(info.st_dev)};
}

FileStamp fileStampOfPath(const QString &path) {
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return FileStamp();
    return fileStampFromStat(info);
}

QString systemErrorString(int errorNumber) {
    return qt_error_string(errorNumber);
}

// ---- AtomicFile ----------------------------------------------------------------

AtomicFile::AtomicFile(const QString &path, QObject *parent) : QIODevice(parent), m_path(path) {}

AtomicFile::~AtomicFile() {
    removeTemporary();
}

bool AtomicFile::fail(int errorNumber) {
    if (m_errorNumber == 0) {
        m_errorNumber = errorNumber ? errorNumber : EIO;
        setErrorString(systemErrorString(m_errorNumber));
    }
    return false;
}

void AtomicFile::removeTemporary() {
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(m_temporary.constData());
        m_temporary.clear();
    }
}

bool AtomicFile::open(OpenMode mode) {
    if (isOpen() || !(mode & WriteOnly) || (mode & (ReadOnly | Append)))
        return fail(EINVAL);
    m_errorNumber = 0;
    m_committedStamp = FileStamp();
    m_target = m_path.isEmpty() ? QByteArray() : resolvedTarget(m_path);
    if (m_target.isEmpty())
        return fail(ENOENT);
    // A file the user made read-only stays as it is.
    if (::access(m_target.constData(), F_OK) == 0 && ::access(m_target.constData(), W_OK) != 0)
        return fail(errno);
    const qsizetype slash = m_target.lastIndexOf('/');
    const QByteArray folder = slash >= 0 ? m_target.left(slash + 1) : QByteArray();
    const QByteArray name = m_target.mid(slash + 1);
    // Hidden beside the target, so the rename stays on one file system; named as
    // no other program names a file, so that one a killed write left is known as ours.
    QByteArray pattern = name.size() <= 200 ? folder + '.' + name + TemporaryMark + "XXXXXX"
                                            : folder + ".quorvix.XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    m_descriptor = fd;
    m_temporary = pattern;
    m_writebackFrom = 0;
    return QIODevice::open(WriteOnly | Unbuffered);
}

qint64 AtomicFile::readData(char *, qint64) {
    return -1;
}

qint64 AtomicFile::writeData(const char *data, qint64 length) {
    if (m_descriptor < 0 || m_errorNumber != 0)
        return -1;
    if (const int failure = writeAllTo(m_descriptor, data, length)) {
        fail(failure);
        return -1;
    }
    // Only a hint to the system: the flush in commit() is what counts.
    const qint64 end = pos() + length;
    if (m_flushedToDisk && end - m_writebackFrom >= kEarlyWritebackBytes) {
        ::sync_file_range(m_descriptor, off64_t(m_writebackFrom), off64_t(end - m_writebackFrom),
                          SYNC_FILE_RANGE_WRITE);
        m_writebackFrom = end;
    }
    return length;
}

qint64 AtomicFile::size() const {
    struct stat info {};
    if (m_descriptor < 0 || ::fstat(m_descriptor, &info) != 0)
        return 0;
    return qint64(info.st_size);
}

bool AtomicFile::seek(qint64 pos) {
    if (m_descriptor < 0 || !QIODevice::seek(pos))
        return false;
    if (::lseek(m_descriptor, off_t(pos), SEEK_SET) < 0)
        return fail(errno);
    return true;
}

bool AtomicFile::commit() {
    if (!isOpen() || m_descriptor < 0) {
        fail(EBADF);
        removeTemporary();
        return false;
    }
    bool ok = m_errorNumber == 0;
    if (ok) {
        // The owner, group and permissions of the file replaced, or those of a new file.
        struct stat existing {};
        const bool replacing = ::stat(m_target.constData(), &existing) == 0;
        if (replacing)
            keepOwnerAndGroup(m_descriptor, existing);
        const mode_t mode = replacing ? existing.st_mode & 07777 : 0666 & ~creationMask();
        if (::fchmod(m_descriptor, mode) != 0)
            ok = fail(errno);
    }
    if (ok && m_flushedToDisk) {
        if (const int failure = syncToDisk(m_descriptor))
            ok = fail(failure);
    }
    if (ok) {
        struct stat written {};
        if (::fstat(m_descriptor, &written) == 0)
            m_committedStamp = fileStampFromStat(written);
    }
    const int fd = m_descriptor;
    m_descriptor = -1;
    if (::close(fd) != 0 && ok)
        ok = fail(errno);
    const int replaced = ok ? holdReplacedFile(m_target) : -1;
    if (ok && ::rename(m_temporary.constData(), m_target.constData()) != 0)
        ok = fail(errno);
    if (!ok) {
        if (replaced >= 0)
            ::close(replaced);
        removeTemporary();
        m_committedStamp = FileStamp();
        QIODevice::close();
        return false;
    }
    m_temporary.clear();
    if (m_flushedToDisk)
        syncFolderOf(m_target);
    // After the folder's flush, which would otherwise wait for the freeing.
    releaseReplacedFile(replaced);
    QIODevice::close();
    return true;
}

void AtomicFile::cancelWriting() {
    removeTemporary();
    if (isOpen())
        QIODevice::close();
}

void AtomicFile::close() {
    cancelWriting();
}

// ---- PipedAtomicFile -------------------------------------------------------------

// Shared by the file and its writing job, so that the job may still look at it
// after the file has moved on.
struct PipedAtomicFile::Pipe {
    std::mutex mutex;
    std::condition_variable wake; // a piece came, or no more come
    std::condition_variable idle; // the job is between two pieces
    std::deque<QByteArray> pieces;
    bool closed = false; // the job takes no more pieces
    bool failed = false;
    bool threaded = false; // a job writes the pieces
    bool busy = true;      // the job is opening the file or writing a piece
};

PipedAtomicFile::PipedAtomicFile(const QString &path, bool flushedToDisk)
    : m_pipe(std::make_shared<Pipe>()), m_file(std::make_unique<AtomicFile>(path)) {
    AtomicFile *file = m_file.get();
    file->setFlushedToDisk(flushedToDisk);
    // Once closed the job leaves the file alone at once; the owner writes what it did not take.
    auto work = [pipe = m_pipe, file] {
        bool ok = file->open(QIODevice::WriteOnly);
        std::unique_lock lock(pipe->mutex);
        for (;;) {
            if (!ok) {
                pipe->failed = true;
                pipe->pieces.clear();
            }
            pipe->busy = false;
            pipe->idle.notify_all();
            pipe->wake.wait(lock, [&pipe] { return pipe->closed || !pipe->pieces.empty(); });
            if (pipe->closed)
                return;
            QByteArray piece = std::move(pipe->pieces.front());
            pipe->pieces.pop_front();
            pipe->busy = true;
            lock.unlock();
            ok = ok && file->write(piece) == piece.size();
            piece = QByteArray();
            lock.lock();
        }
    };
    m_pipe->threaded = runOnFileThread(work);
    // Without a thread the file is opened here and written as the pieces come.
    if (!m_pipe->threaded)
        m_pipe->failed = !file->open(QIODevice::WriteOnly);
}

PipedAtomicFile::~PipedAtomicFile() {
    finishWriting(false);
    m_file->cancelWriting();
}

void PipedAtomicFile::finishWriting(bool writeRest) {
    if (!m_pipe->threaded)
        return;
    std::deque<QByteArray> rest;
    {
        std::unique_lock lock(m_pipe->mutex);
        m_pipe->closed = true;
        m_pipe->wake.notify_one();
        m_pipe->idle.wait(lock, [this] { return !m_pipe->busy; });
        rest.swap(m_pipe->pieces);
    }
    // The pieces still waiting are written here rather than after the job's next wake-up.
    for (const QByteArray &piece : rest) {
        if (!writeRest || m_pipe->failed)
            break;
        if (m_file->write(piece) != piece.size())
            m_pipe->failed = true;
    }
}

bool PipedAtomicFile::write(const QByteArray &piece) {
    if (!m_pipe->threaded) {
        if (!m_pipe->failed && m_file->write(piece) != piece.size())
            m_pipe->failed = true;
        return !m_pipe->failed;
    }
    {
        std::lock_guard lock(m_pipe->mutex);
        if (m_pipe->failed)
            return false;
        m_pipe->pieces.push_back(piece);
    }
    m_pipe->wake.notify_one();
    return true;
}

bool PipedAtomicFile::commit() {
    finishWriting(true);
    if (!m_pipe->failed && m_file->isOpen() && m_file->commit())
        return true;
    m_error = m_file->errorString();
    m_file->cancelWriting();
    return false;
}

QString PipedAtomicFile::errorString() const {
    return m_error.isEmpty() ? m_file->errorString() : m_error;
}

FileStamp PipedAtomicFile::committedStamp() const {
    return m_file->committedStamp();
}

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *reason, FileStamp *written) {
    AtomicFile file(path);
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
    if (!ok) {
        file.cancelWriting();
        if (reason)
            *reason = file.errorString();
    } else if (written) {
        *written = file.committedStamp();
    }
    return ok;
}

namespace {

// The names mkostemp() fills in: six letters or digits in place of "XXXXXX".
bool isTemporarySuffix(QStringView suffix) {
    if (suffix.size() != 6)
        return false;
    for (const QChar c : suffix) {
        if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
            return false;
    }
    return true;
}

// ".<name>.qvsave-XXXXXX" of AtomicFile (".<name>.XXXXXX" before), ".quorvix-new-XXXXXX" of
// createFileExclusively().
bool isWritesTemporaryName(const QString &name) {
    const QLatin1String scratch(".quorvix-new-");
    if (name.startsWith(scratch))
        return isTemporarySuffix(QStringView(name).mid(scratch.size()));
    const QLatin1String mark(TemporaryMark);
    if (name.size() > mark.size() + 7 && name.startsWith(QLatin1Char('.')) &&
        QStringView(name).chopped(6).endsWith(mark) && isTemporarySuffix(QStringView(name).right(6)))
        return true;
    return name.size() > 8 && name.startsWith(QLatin1Char('.')) && name.at(name.size() - 7) == QLatin1Char('.') &&
           isTemporarySuffix(QStringView(name).right(6));
}

// What may pass for left behind by a write that is over: last written ten minutes ago, and before this process began.
constexpr qint64 AbandonedAfterMs = 10 * 60 * 1000;

} // namespace

int removeAbandonedTemporariesOf(const QString &path) {
    if (path.isEmpty())
        return 0;
    const QFileInfo target(QFile::decodeName(resolvedTarget(path)));
    const QByteArray name = QFile::encodeName(target.fileName());
    if (name.isEmpty() || name.size() > 200)
        return 0;
    const QString prefix = QLatin1Char('.') + target.fileName() + QLatin1String(TemporaryMark);
    const qint64 before = std::min(ProcessStartMs, QDateTime::currentMSecsSinceEpoch() - AbandonedAfterMs);
    const QDir folder = target.absoluteDir();
    int removed = 0;
    for (const QFileInfo &file : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::NoSort)) {
        const QString candidate = file.fileName();
        if (candidate.size() != prefix.size() + 6 || !candidate.startsWith(prefix) ||
            !isTemporarySuffix(QStringView(candidate).right(6)))
            continue;
        if (file.lastModified().toMSecsSinceEpoch() < before && QFile::remove(file.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

int removeAbandonedTemporaryFiles(const QString &folder) {
    if (folder.isEmpty())
        return 0;
    int removed = 0;
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::NoSort);
    for (const QString &name : names) {
        if (isWritesTemporaryName(name) && QFile::remove(dir.filePath(name)))
            ++removed;
    }
    return removed;
}

// ---- new files -------------------------------------------------------------------

void syncFolder(const QString &folder) {
    if (!folder.isEmpty())
        syncFolderAt(QFile::encodeName(folder));
}

NewFileResult createFileExclusively(const QString &path, const QByteArray &data, const QDateTime &modified,
                                    int *errorNumber, FolderSync folderSync) {
    if (path.isEmpty())
        return failed(errorNumber, ENOENT);
    const QByteArray target = QFile::encodeName(path);
    // Best: an unnamed file in the folder that gets its name once complete.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int unnamed = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (unnamed >= 0) {
        if (const int failure = fillOpenFile(unnamed, data, modified)) {
            ::close(unnamed);
            return failed(errorNumber, failure);
        }
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(unnamed);
        const int linked =
            ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW);
        const int failure = errno;
        const bool closed = ::close(unnamed) == 0;
        if (linked == 0) {
            if (closed) {
                if (folderSync == FolderSync::Now)
                    syncFolderOf(target);
                return NewFileResult::Created;
            }
            ::unlink(target.constData());
            return failed(errorNumber, EIO);
        }
        if (failure == EEXIST)
            return NewFileResult::Exists;
        if (failure != ENOENT && failure != EPERM && failure != EOPNOTSUPP)
            return failed(errorNumber, failure);
        // Without /proc the unnamed file cannot be named: a scratch name instead.
    } else if (errno == ENOENT || errno == ENOTDIR) {
        return failed(errorNumber, errno);
    }
    QByteArray scratch = folder + "/.quorvix-new-XXXXXX";
    const int scratchFd = ::mkostemp(scratch.data(), O_CLOEXEC);
    if (scratchFd >= 0) {
        if (const int failure = fillNewFile(scratchFd, data, modified)) {
            ::unlink(scratch.constData());
            return failed(errorNumber, failure);
        }
        // link() never replaces and never follows a link at the new name.
        const int linked = ::link(scratch.constData(), target.constData());
        const int failure = errno;
        ::unlink(scratch.constData());
        if (linked == 0) {
            if (folderSync == FolderSync::Now)
                syncFolderOf(target);
            return NewFileResult::Created;
        }
        if (failure == EEXIST)
            return NewFileResult::Exists;
        if (failure != EPERM && failure != EOPNOTSUPP && failure != ENOSYS)
            return failed(errorNumber, failure);
    } else if (errno == ENOENT || errno == ENOTDIR) {
        return failed(errorNumber, errno);
    }
    // A file system without links: created exclusively where it stays.
    const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno == EEXIST ? NewFileResult::Exists : failed(errorNumber, errno);
    if (const int failure = fillNewFile(fd, data, modified)) {
        ::unlink(target.constData());
        return failed(errorNumber, failure);
    }
    return NewFileResult::Created;
}

} // namespace quorvix
