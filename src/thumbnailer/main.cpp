// quorvix-thumbnailer: the freedesktop thumbnailer around the thumbnail plug-in.
//
//   quorvix-thumbnailer -s SIZE [-t MILLISECONDS] [-m MEBIBYTES] INPUT OUTPUT.png
//
// File managers run it on every map they show, unasked, so the drawing runs in
// a child process inside a private temporary folder, with an address space
// capped well below the machine's memory: the parent waits for it at most the
// time limit, kills it when it overruns or crashes, removes the folder in
// every case and only then writes the picture to OUTPUT, atomically.
// Exit status 0 when a thumbnail was written, 1 when there is none, 2 for a
// wrong command line.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/process_limits.h"
#include "thumbnails/quorvix_thumbnails.h"

namespace {

constexpr int kExitWritten = 0;
constexpr int kExitNoThumbnail = 1;
constexpr int kExitUsage = 2;
// Only between the child and the parent: the drawing ran out of its memory.
constexpr int kExitChildOutOfMemory = 3;
constexpr int kMaximumSize = 2048;
constexpr long kDefaultTimeLimitMs = 20000;
constexpr qint64 kMaximumPngSize = 64ll * 1024 * 1024;
constexpr long kMinimumMemoryMiB = 128;
constexpr long kMaximumMemoryMiB = 65536;

// The drawing's address space: 1 GiB, which draws maps of a few hundred
// thousand topics, and never more than a quarter of the machine's memory.
long defaultMemoryLimitMiB() {
    constexpr long kPreferredMiB = 1024;
    const std::uint64_t physicalMiB = quorvix::physicalMemorySize() / (1024 * 1024);
    if (physicalMiB == 0)
        return kPreferredMiB;
    return std::clamp(long(physicalMiB / 4), 256L, kPreferredMiB);
}

const char *const kPictureName = "thumbnail.png";

void usage() {
    std::fprintf(stderr,
                 "usage: quorvix-thumbnailer -s SIZE [-t MILLISECONDS] [-m MEBIBYTES] INPUT OUTPUT.png\n");
}

void fail(const char *message, const QString &detail = QString()) {
    if (detail.isEmpty())
        std::fprintf(stderr, "quorvix-thumbnailer: %s\n", message);
    else
        std::fprintf(stderr, "quorvix-thumbnailer: %s: %s\n", message, qPrintable(detail));
}

bool parseNumber(const char *text, long minimum, long maximum, long *value) {
    if (!text || !*text)
        return false;
    errno = 0;
    char *end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || parsed < minimum || parsed > maximum)
        return false;
    *value = parsed;
    return true;
}

// The input may be given as a path or as a file URL (%i or %u in the entry).
QByteArray localInputPath(const char *argument) {
    const QByteArray raw(argument);
    if (raw.startsWith("file:")) {
        const QUrl url(QString::fromUtf8(raw));
        return url.isLocalFile() ? QFile::encodeName(url.toLocalFile()) : QByteArray();
    }
    return raw;
}

// An allocation past the address-space cap ends the drawing with its own status.
[[noreturn]] void endOnMissingMemory() {
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::bad_alloc &) {
            _exit(kExitChildOutOfMemory);
        } catch (...) {
        }
    }
    std::abort();
}

// Runs in the child: draws the input into the working folder's picture file.
[[noreturn]] void drawInChild(const QByteArray &input, long size, const QString &workDirectory) {
    // Keep every file the drawing makes (Qt's caches included) in the private folder.
    const QByteArray work = QFile::encodeName(workDirectory);
    setenv("XDG_CACHE_HOME", (work + "/cache").constData(), 1);
    const QByteArray runtime = work + "/runtime";
    if (mkdir(runtime.constData(), 0700) == 0)
        setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const QByteArray cacheRoot = work + "/plugin";
    if (!QDir().mkpath(QFile::decodeName(cacheRoot)) ||
        quorvix_thumbnails_initialize(cacheRoot.constData()) != QUORVIX_THUMBNAIL_OK)
        _exit(kExitNoThumbnail);
    unsigned char *png = nullptr;
    size_t pngSize = 0;
    const int result =
        quorvix_thumbnails_create_png(input.constData(), double(size), double(size), 1.0, &png, &pngSize);
    int status = kExitNoThumbnail;
    if (result == QUORVIX_THUMBNAIL_OK) {
        const QByteArray bytes(reinterpret_cast<const char *>(png), qsizetype(pngSize));
        if (quorvix::writeFileAtomically(workDirectory + QLatin1Char('/') + QLatin1String(kPictureName),
                                         bytes))
            status = kExitWritten;
    }
    quorvix_thumbnails_free(png);
    std::fflush(nullptr);
    _exit(status);
}

// Waits for the child at most `timeLimitMs`; kills it when the limit passes or
// the command itself is asked to stop. Answers the child's exit status, or -1.
int waitForChild(pid_t child, long timeLimitMs, const sigset_t &waitedSignals) {
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == kExitChildOutOfMemory) {
                fail("the drawing needed more memory than it may use");
                return -1;
            }
            if (WIFEXITED(status))
                return WEXITSTATUS(status);
            fail("the drawing ended abnormally");
            return -1;
        }
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long elapsedMs = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        const long leftMs = timeLimitMs - elapsedMs;
        if (leftMs <= 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            fail("the drawing took too long and was stopped");
            return -1;
        }
        const timespec wait{leftMs / 1000, (leftMs % 1000) * 1000000};
        const int received = sigtimedwait(&waitedSignals, nullptr, &wait);
        if (received == SIGTERM || received == SIGINT || received == SIGHUP) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
    }
}

bool isPng(const QByteArray &data) {
    return data.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n"));
}

} // namespace

int main(int argc, char **argv) {
    quorvix::raiseMainThreadStackLimit();

    long size = 0;
    long timeLimitMs = kDefaultTimeLimitMs;
    long memoryLimitMiB = defaultMemoryLimitMiB();
    const char *positional[2] = {nullptr, nullptr};
    int positionalCount = 0;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (optionsEnded || arg[0] != '-' || arg[1] == '\0') {
            if (positionalCount < 2)
                positional[positionalCount] = arg;
            ++positionalCount;
        } else if (std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
        } else if (std::strcmp(arg, "-s") == 0 || std::strcmp(arg, "--size") == 0) {
            if (++i >= argc || !parseNumber(argv[i], 1, kMaximumSize, &size)) {
                fail("the size must be a whole number from 1 to 2048");
                return kExitUsage;
            }
        } else if (std::strcmp(arg, "-t") == 0 || std::strcmp(arg, "--time-limit") == 0) {
            if (++i >= argc || !parseNumber(argv[i], 1, 600000, &timeLimitMs)) {
                fail("the time limit must be a number of milliseconds from 1 to 600000");
                return kExitUsage;
            }
        } else if (std::strcmp(arg, "-m") == 0 || std::strcmp(arg, "--memory-limit") == 0) {
            if (++i >= argc || !parseNumber(argv[i], kMinimumMemoryMiB, kMaximumMemoryMiB, &memoryLimitMiB)) {
                fail("the memory limit must be a number of mebibytes from 128 to 65536");
                return kExitUsage;
            }
        } else {
            usage();
            return kExitUsage;
        }
    }
    if (size == 0 || positionalCount != 2) {
        usage();
        return kExitUsage;
    }
    const QByteArray input = localInputPath(positional[0]);
    const QString output = QFile::decodeName(positional[1]);
    if (input.isEmpty() || output.isEmpty()) {
        fail("no local input file");
        return kExitNoThumbnail;
    }

    // A folder of this process alone: concurrent thumbnailers never share one.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/quorvix-thumbnailer-XXXXXX"));
    if (!work.isValid()) {
        fail("cannot make a working folder", work.errorString());
        return kExitNoThumbnail;
    }

    // The signals the parent waits for, blocked before the child exists so that none is lost.
    sigset_t waitedSignals;
    sigemptyset(&waitedSignals);
    for (int number : {SIGCHLD, SIGTERM, SIGINT, SIGHUP})
        sigaddset(&waitedSignals, number);
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &waitedSignals, &previous);

    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        fail("cannot start the drawing");
        return kExitNoThumbnail;
    }
    if (child == 0) {
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        // Never outlive the command, and stop on our own at the limit as well.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(kExitNoThumbnail);
        alarm(unsigned((timeLimitMs + 999) / 1000) + 1);
        // A huge or crafted map fails an allocation here instead of taking the
        // machine's memory for the time the drawing may run.
        if (!quorvix::limitAddressSpace(std::uint64_t(memoryLimitMiB) * 1024 * 1024))
            _exit(kExitNoThumbnail);
        std::set_terminate(endOnMissingMemory);
        drawInChild(input, size, work.path());
    }

    const int status = waitForChild(child, timeLimitMs, waitedSignals);
    if (status != kExitWritten) {
        if (status == kExitNoThumbnail)
            fail("no thumbnail for", QFile::decodeName(input));
        return kExitNoThumbnail;
    }

    QFile picture(work.filePath(QString::fromLatin1(kPictureName)));
    if (!picture.open(QIODevice::ReadOnly) || picture.size() > kMaximumPngSize) {
        fail("the drawing left no picture");
        return kExitNoThumbnail;
    }
    const QByteArray png = picture.readAll();
    picture.close();
    if (!isPng(png)) {
        fail("the drawing left no picture");
        return kExitNoThumbnail;
    }
    if (!quorvix::writeFileAtomically(output, png)) {
        fail("cannot write", output);
        return kExitNoThumbnail;
    }
    return kExitWritten;
}
