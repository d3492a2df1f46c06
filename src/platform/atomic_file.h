#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QString>

#include <memory>
#include <thread>

struct stat;

namespace quorvix {

// What tells one version of a file from another without reading it: its size,
// its modification time in nanoseconds and the file itself (device and
// inode, so a file replaced by a rename is told apart even when size and date
// came along). A missing file has size -1.
struct FileStamp {
    qint64 size = -1;
    qint64 modified = 0;
    quint64 inode = 0;
    quint64 device = 0;
    bool exists() const { return size >= 0; }
    bool operator==(const FileStamp &other) const = default;
};

FileStamp fileStampFromStat(const struct stat &info);
// The stamp of the regular file at the path (a link is followed); none when
// there is no such file or it cannot be examined.
FileStamp fileStampOfPath(const QString &path);

// The system's text for an error number ("No space left on device").
QString systemErrorString(int errorNumber);

// The one way the program replaces a file. The bytes go to a new hidden file
// beside the target (".name.qvsave-XXXXXX"), each write straight to the system and
// checked, so a full disk or a quota fails the write that hit it; commit()
// flushes the file to the disk (fsync), gives it the permissions of the file
// it replaces, and its owner and group as far as the system allows (or the
// usual ones for a new file) and renames it over the
// target in one step. A failure at any step removes the temporary file, leaves
// the target as it was and answers false with the system's reason in
// errorString(). A link at the path is followed: its target is replaced.
// While a large file is written its writeback to the disk is started every few
// hundred kilobytes, so that commit() waits only for the last of it; a large
// file it replaces is freed on a thread of its own after the rename.
//
// A device for writers that stream (zip, pictures, PDF): it can seek and
// tell its size. Closing or destroying it without commit() discards the bytes.
class AtomicFile : public QIODevice {
    Q_OBJECT

public:
    explicit AtomicFile(const QString &path, QObject *parent = nullptr);
    ~AtomicFile() override;

    // The path asked for (not the resolved target of a link).
    QString fileName() const { return m_path; }
    // Only for writing (QIODevice::WriteOnly); the device is always unbuffered.
    bool open(OpenMode mode) override;
    // Puts the written bytes in place; false (target unchanged) when any
    // write, the flush or the rename failed.
    bool commit();
    // Drops what was written; the target stays as it was.
    void cancelWriting();
    // A file that need not outlive a crash of the system (a record that only
    // running processes read) skips the flushes to the disk; it is still
    // replaced in one step. Flushed unless told otherwise.
    void setFlushedToDisk(bool flushed) { m_flushedToDisk = flushed; }
    // Same as cancelWriting(): only commit() keeps the bytes.
    void close() override;

    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;

    // The error number of the first failure; 0 while none happened.
    int systemError() const { return m_errorNumber; }
    // The stamp of the file as commit() left it.
    FileStamp committedStamp() const { return m_committedStamp; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 length) override;

private:
    bool fail(int errorNumber);
    void removeTemporary();

    QString m_path;
    QByteArray m_target;
    QByteArray m_temporary;
    int m_descriptor = -1;
    int m_errorNumber = 0;
    qint64 m_writebackFrom = 0; // where the writeback not yet started begins
    bool m_flushedToDisk = true;
    FileStamp m_committedStamp;
};

// An AtomicFile written on a thread of its own (one of a few kept for such
// writes), for a large file made in pieces: the temporary file is made and each
// piece written there while the caller goes on making the next. commit() waits for the writing and puts the
// file in place as AtomicFile::commit() does; destroying it without commit()
// discards what was written.
class PipedAtomicFile {
public:
    // A file that need not outlive a crash of the system skips the flushes (see
    // AtomicFile::setFlushedToDisk()).
    explicit PipedAtomicFile(const QString &path, bool flushedToDisk = true);
    ~PipedAtomicFile();
    PipedAtomicFile(const PipedAtomicFile &) = delete;
    PipedAtomicFile &operator=(const PipedAtomicFile &) = delete;

    // Hands the piece (shared, not copied: it must not change afterwards) to the
    // writing thread; false once the file failed (the pieces after a failure
    // are dropped).
    bool write(const QByteArray &piece);
    // Waits for every piece to be written, then commits; false (target
    // unchanged) when anything failed.
    bool commit();
    QString errorString() const;
    FileStamp committedStamp() const;

private:
    struct Pipe;
    // Ends the writing job; the pieces it did not take are written here when asked.
    void finishWriting(bool writeRest);

    std::shared_ptr<Pipe> m_pipe;
    std::unique_ptr<AtomicFile> m_file;
    QString m_error;
};

// Replaces the file at the path with the data through an AtomicFile. On
// failure the old file is untouched and *reason (when asked for) holds the
// system's reason; on success *written holds the new file's stamp.
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *reason = nullptr,
                         FileStamp *written = nullptr);

// Removes from `folder` the hidden temporary files of the writes above that never got their
// name: a process killed, or a machine stopped, in the middle of a write leaves its
// ".<name>.qvsave-XXXXXX" (".<name>.XXXXXX" of earlier versions, ".quorvix-new-XXXXXX") behind, as large as the file being saved.
// Only for a folder that no running process writes into, such as one under the data root
// while its lock is held and before this process writes there. Answers how many went.
int removeAbandonedTemporaryFiles(const QString &folder);

// Removes the hidden temporary files that replacing the file at the path left beside it
// (or beside the file a link at the path names) when the write was killed midway:
// ".<name>.qvsave-XXXXXX", a name no other program gives, last written before this
// process started and at least ten minutes ago, so that a write another process is
// making now (it writes its file as it goes) is left alone. For a folder other programs
// and users share, such as a map file's. Answers how many went.
int removeAbandonedTemporariesOf(const QString &path);

// Outcome of writing a file that must not exist yet.
enum class NewFileResult {
    Created, // the file now holds the data
    Exists,  // something (a file, a folder, a link, even a dangling one) has the name
    Failed,  // nothing could be written; nothing is left at the path
};

// Writes a new file at the path without ever replacing anything or following
// a link: the bytes go to an unnamed file in the folder (or, where the system
// has none, a hidden file beside it, removed afterwards), are flushed to the
// disk and then linked under the name (refused when the name is taken). The
// new file carries the modification date when it is valid. Where the file
// system cannot link, the file is created exclusively and written in place.
// On failure *errorNumber (when asked for) holds the system's error number.
//
// The new name itself is flushed to the disk before the call returns (the
// folder is), unless folderSync is FolderSync::Later: a caller creating many
// files then calls syncFolder() for their folders once it is done; a file
// whose name is lost in a crash before that was never under its name.
enum class FolderSync { Now, Later };
NewFileResult createFileExclusively(const QString &path, const QByteArray &data,
                                    const QDateTime &modified = QDateTime(), int *errorNumber = nullptr,
                                    FolderSync folderSync = FolderSync::Now);
// Flushes the folder's entries (names made, removed or renamed in it) to the disk.
void syncFolder(const QString &folder);

} // namespace quorvix
