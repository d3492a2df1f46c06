#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace quorvix {

// A lock file held for a whole run, in QLockFile's own format and manner (the
// file made exclusively, an flock on it while held, the holder's process id,
// program, host and machine written into it), so QLockFile of this or an older
// build reads, respects and clears it. A new lock file is not flushed to the
// disk: it matters only while its process runs, and waiting for the disk at
// every start costs milliseconds. A lock file found in place is left to
// QLockFile, which takes it over when its holder is gone; one it cannot judge
// (empty, or naming this very process) is taken over when nobody holds it.
class HeldLockFile {
public:
    explicit HeldLockFile(QString path);
    ~HeldLockFile();
    HeldLockFile(const HeldLockFile &) = delete;
    HeldLockFile &operator=(const HeldLockFile &) = delete;

    // False when a live process holds the lock (or the file cannot be made).
    bool tryLock();
    void unlock();
    bool isLocked() const { return m_fd >= 0 || m_taken; }
    QString path() const { return m_path; }

    // What QLockFile writes for this process.
    static QByteArray contents();

private:
    bool takeOverUnheld();

    QString m_path;
    int m_fd = -1;
    std::unique_ptr<QLockFile> m_taken; // a stale lock taken over by QLockFile
};

} // namespace quorvix
