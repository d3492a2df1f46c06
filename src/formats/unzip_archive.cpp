/*
 * Reads zip archives through minizip on top of a Qt device, but inflates and verifies the entry
 * data itself. Both ways of opening end in openOnDevice, which sets up the device and the handle
 * that the other methods work on. minizip keeps one current entry as shared state: listing, lookup
 * and extraction move it, and currentEntryInfo and readCurrentEntry act on wherever it stands.
 * Both extraction methods go through readCurrentEntry, so the same limits and checks apply to
 * each. The count of extracted bytes outlives closing, so the total limit covers several archives
 * opened in turn by one object.
 */
#include "formats/unzip_archive.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <minizip/unzip.h>
#include <zlib.h>

#include <vector>

#include "platform/atomic_file.h"
#include "platform/quorvix_error.h"

namespace quorvix {

namespace {

constexpr int kReadChunk = 4096;
// Size of the output buffer that feed keeps on the stack. Deflate can expand data about 1032
// times, so one input chunk of 4096 bytes may yield some 4 MB and fill this buffer more than 60
// times.
constexpr qsizetype kInflateChunk = 64 * 1024;
// Memory reserved up front for an entry; larger entries grow as they are read,
// so a lying header cannot make us allocate what the data does not hold.
constexpr quint64 kMaximumReserve = 16 * 1024 * 1024;

unzFile handle(void *file) {
    return static_cast<unzFile>(file);
}

// Inflates raw deflate data read chunk by chunk, stopping as soon as the output
// passes the limit.
class Inflater {
public:
    // Negative window bits select raw deflate, the form zip entries use, without zlib's header and
    // trailer. zlib therefore verifies no checksum here; readCurrentEntry compares the CRC
    // afterwards.
    Inflater() { _ok = inflateInit2(&_stream, -MAX_WBITS) == Z_OK; }
    ~Inflater() {
        if (_ok)
            inflateEnd(&_stream);
    }
    // zlib's internal state belongs to one stream; a copy would make two destructors release it.
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;

    bool isReady() const { return _ok; }
    bool finished() const { return _finished; }

    // Feeds one chunk; false on damaged data or when the output exceeds limit.
    bool feed(const char *input, int length, QByteArray &output, quint64 limit, bool &overLimit) {
        // The cast only satisfies zlib's non-const field; inflate does not write to its input.
        _stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input));
        _stream.avail_in = uInt(length);
        char buffer[kInflateChunk];
        // Once the stream has ended, the loop is skipped and further input is accepted without
        // producing output.
        while (!_finished) {
            _stream.next_out = reinterpret_cast<Bytef *>(buffer);
            _stream.avail_out = uInt(sizeof buffer);
            const int result = inflate(&_stream, Z_NO_FLUSH);
            const qsizetype produced = qsizetype(sizeof buffer) - qsizetype(_stream.avail_out);
            // Z_BUF_ERROR only means that no progress was possible, usually because the input is
            // used up, so it is not damage; the test for produced == 0 below then ends the loop.
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
                return false;
            // Tested before appending, so output never grows past the limit. With a limit of 100,
            // 60 bytes held and 50 produced, 110 is too many and the 60 stay as they are.
            if (quint64(output.size()) + quint64(produced) > limit) {
                overLimit = true;
                return false;
            }
            output.append(buffer, produced);
            // A full output buffer may mean that zlib still holds pending bytes, even with all
            // input consumed, so the loop runs again. If exactly 65536 bytes came out and nothing
            // is pending, that extra turn produces 0 and stops.
            if (result == Z_STREAM_END)
                _finished = true;
            else if (produced == 0 || (_stream.avail_in == 0 && _stream.avail_out != 0))
                break; // needs more input
        }
        return true;
    }

private:
    // Zeroed because inflateInit2 reads the allocator fields; null ones select zlib's own
    // allocator.
    z_stream _stream = {};
    bool _ok = false;
    bool _finished = false;
};

} // namespace

UnzipArchive::UnzipArchive() = default;

UnzipArchive::~UnzipArchive() {
    UnzipCloseFile();
}

bool UnzipArchive::UnzipOpenFile(const QString &path, QuorvixError *error) {
    auto file = std::make_unique<QFile>(path);
    // An archive that is already open makes the call fail and is left untouched; the test comes
    // first, so the new file is not even opened then.
    if (isOpen() || !file->open(QIODevice::ReadOnly)) {
        fail(error, ArchiveErrorCannotOpen, "zip_error_cannot_open", QFileInfo(path).fileName());
        return false;
    }
    return openOnDevice(std::move(file), error);
}

bool UnzipArchive::UnzipOpenData(const QByteArray &data, QuorvixError *error) {
    if (isOpen()) {
        fail(error, ArchiveErrorCannotOpen, "zip_error_cannot_open", QString());
        return false;
    }
    auto buffer = std::make_unique<QBuffer>();
    // The buffer holds its own QByteArray, so the caller's variable need not outlive the archive.
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    return openOnDevice(std::move(buffer), error);
}

bool UnzipArchive::openOnDevice(std::unique_ptr<QIODevice> device, QuorvixError *error) {
    zlib_filefunc64_def functions;
    fillDeviceFunctions(&functions);
    _device = std::move(device);
    // The device pointer stands in for the path, which minizip passes on to the open callback. The
    // handle keeps using the device through the callbacks, so _device must live until unzClose has
    // run.
    _unzFile = unzOpen2_64(_device.get(), &functions);
    if (!_unzFile) {
        _device.reset();
        fail(error, ArchiveErrorCannotOpen, "zip_error_not_a_zip_file", QString());
        return false;
    }
    unz_global_info64 global;
    unzGetGlobalInfo64(handle(_unzFile), &global);
    return true;
}

bool UnzipArchive::UnzipCloseFile() {
    if (!isOpen())
        return true;
    // The handle is closed before the device is destroyed, because minizip closes its stream
    // through that device. The state is cleared even when closing fails, so the object can open
    // another archive.
    const bool closed = unzClose(handle(_unzFile)) == UNZ_OK;
    _unzFile = nullptr;
    // The stored positions are offsets into this archive's directory and would point to wrong
    // places in the next one.
    _positions.clear();
    _indexed = false;
    _device.reset();
    return closed;
}

bool UnzipArchive::currentEntryInfo(EntryInfo &info) {
    unz_file_info64 raw;
    // The first call only learns the length of the name; the second one fetches it into a buffer
    // of that size.
    if (unzGetCurrentFileInfo64(handle(_unzFile), &raw, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    // One byte more than the name leaves room for the terminator minizip adds: a 5-byte name gets
    // 6 bytes and is cut back to 5 below.
    QByteArray name(qsizetype(raw.size_filename) + 1, '\0');
    if (unzGetCurrentFileInfo64(handle(_unzFile), &raw, name.data(), uLong(name.size()), nullptr, 0, nullptr,
                                0) != UNZ_OK)
        return false;
    name.truncate(qsizetype(raw.size_filename));
    info.name = QString::fromUtf8(name);
    info.compressedSize = raw.compressed_size;
    info.uncompressedSize = raw.uncompressed_size;
    info.crc = quint32(raw.crc);
    info.method = int(raw.compression_method);
    // Bit 0 of the entry's general-purpose flags marks encryption.
    info.encrypted = (raw.flag & 1) != 0;
    return true;
}

bool UnzipArchive::readContainedFiles(QStringList &files, QuorvixError *error) {
    if (!isOpen()) {
        fail(error, ArchiveErrorNotOpen, "zip_error_not_open", QString());
        return false;
    }
    if (unzGoToFirstFile(handle(_unzFile)) != UNZ_OK) {
        fail(error, ArchiveErrorDamaged, "zip_error_no_entries", QString());
        return false;
    }
    // Names are gathered here and handed over only after the whole directory has been walked,
    // which leaves the caller's list unchanged on failure.
    QStringList names;
    int result = UNZ_OK;
    do {
        // Opening an entry makes minizip compare its local header with the directory record, so
        // listing also detects entries whose two headers disagree. On failure the error carries
        // the last name read before the bad entry, since its own is not known yet.
        if (unzOpenCurrentFile(handle(_unzFile)) != UNZ_OK) {
            fail(error, ArchiveErrorDamaged, "zip_error_damaged", names.isEmpty() ? QString() : names.last());
            return false;
        }
        EntryInfo info;
        const bool haveInfo = currentEntryInfo(info);
        // Closed before the result is looked at, so that the failure path leaves no entry open.
        unzCloseCurrentFile(handle(_unzFile));
        if (!haveInfo) {
            fail(error, ArchiveErrorDamaged, "zip_error_damaged", QString());
            return false;
        }
        if (!isSafeEntryName(info.name)) {
            fail(error, ArchiveErrorInvalidName, "zip_error_invalid_name", info.name);
            return false;
        }
        names.append(info.name);
        result = unzGoToNextFile(handle(_unzFile));
    } while (result == UNZ_OK);
    // Any other result means the walk broke off before the directory's end, and a partial list
    // must not pass for a full one.
    if (result != UNZ_END_OF_LIST_OF_FILE) {
        fail(error, ArchiveErrorDamaged, "zip_error_damaged", QString());
        return false;
    }
    files.append(names);
    return true;
}

QByteArray UnzipArchive::extractFileData(const QString &name, QuorvixError *error, int occurrence) {
    if (!isOpen()) {
        fail(error, ArchiveErrorNotOpen, "zip_error_not_open", name);
        return {};
    }
    if (!isSafeEntryName(name)) {
        fail(error, ArchiveErrorInvalidName, "zip_error_invalid_name", name);
        return {};
    }
    if (!goToEntry(name, occurrence)) {
        fail(error, ArchiveErrorNotFound, "zip_error_entry_not_found", name);
        return {};
    }
    EntryInfo info;
    if (!currentEntryInfo(info)) {
        fail(error, ArchiveErrorDamaged, "zip_error_damaged", name);
        return {};
    }
    // The lookup ignores letter case, so the stored name can differ from the requested one and is
    // checked in its own right.
    if (!isSafeEntryName(info.name)) {
        fail(error, ArchiveErrorInvalidName, "zip_error_invalid_name", info.name);
        return {};
    }
    return readCurrentEntry(info, error);
}

bool UnzipArchive::goToEntry(const QString &name, int occurrence) {
    if (!_indexed) {
        // Set before the walk: if the directory turns out unreadable midway, the entries found so
        // far stay the index until the archive is closed, and later names are reported as not
        // found.
        _indexed = true;
        _positions.clear();
        int result = unzGoToFirstFile(handle(_unzFile));
        while (result == UNZ_OK) {
            EntryInfo info;
            unz64_file_pos position;
            if (!currentEntryInfo(info) || unzGetFilePos64(handle(_unzFile), &position) != UNZ_OK)
                break;
            // Appending keeps directory order within a name. With entries "A.txt", "b" and
            // "a.TXT", the key "a.txt" holds two positions, and occurrence 1 leads to the third
            // entry.
            _positions[info.name.toCaseFolded()].append(
                {quint64(position.pos_in_zip_directory), quint64(position.num_of_file)});
            result = unzGoToNextFile(handle(_unzFile));
        }
    }
    const auto found = _positions.constFind(name.toCaseFolded());
    if (found == _positions.cend() || occurrence < 0 || occurrence >= found->size())
        return false;
    const EntryPosition &entry = found->at(occurrence);
    unz64_file_pos position;
    position.pos_in_zip_directory = ZPOS64_T(entry.directoryOffset);
    position.num_of_file = ZPOS64_T(entry.entryNumber);
    // Jumps straight to the directory record instead of scanning the names again.
    return unzGoToFilePos64(handle(_unzFile), &position) == UNZ_OK;
}

QByteArray UnzipArchive::readCurrentEntry(const EntryInfo &info, QuorvixError *error) {
    // Method 0 is plain storage; Z_DEFLATED is the only compression handled below.
    if (info.encrypted || (info.method != 0 && info.method != Z_DEFLATED)) {
        fail(error, ArchiveErrorUnsupported, "zip_error_unsupported_entry", info.name);
        return {};
    }
    const quint64 declared = info.uncompressedSize;
    // Refused on the declared size, before any data is read. With the default limits, a 300 MiB
    // entry passes the 512 MiB entry limit, but after 1800 MiB already extracted it fails the
    // total of 2048 MiB.
    if (declared > _maximumEntrySize || _totalExtracted + declared > _maximumTotalSize) {
        fail(error, ArchiveErrorTooLarge, "zip_error_entry_too_large", info.name);
        return {};
    }
    // Read the stored bytes raw and inflate them here, so that data running past
    // its declared size is noticed instead of silently cut off.
    int method = 0;
    int level = 0;
    // The last argument asks for raw bytes. In that mode minizip neither inflates nor checks the
    // CRC, so both happen in this method.
    if (unzOpenCurrentFile2(handle(_unzFile), &method, &level, 1) != UNZ_OK) {
        fail(error, ArchiveErrorDamaged, "zip_error_damaged", info.name);
        return {};
    }
    QByteArray data;
    data.reserve(qsizetype(qMin(declared, kMaximumReserve)));
    Inflater inflater;
    bool overLimit = false;
    // A failed zlib setup matters only for deflated entries; stored ones never use the inflater.
    bool damaged = method == Z_DEFLATED && !inflater.isReady();
    char chunk[kReadChunk];
    while (!damaged) {
        const int read = unzReadCurrentFile(handle(_unzFile), chunk, kReadChunk);
        if (read < 0)
            damaged = true;
        if (read <= 0)
            break;
        if (method == Z_DEFLATED) {
            damaged = !inflater.feed(chunk, read, data, declared, overLimit);
        } else if (quint64(data.size()) + quint64(read) > declared) {
            // Both flags are set: damaged ends the loop, and overLimit selects the message about
            // the declared size.
            damaged = overLimit = true;
        } else {
            data.append(chunk, read);
        }
    }
    unzCloseCurrentFile(handle(_unzFile));
    if (!damaged && method == Z_DEFLATED && !inflater.finished())
        damaged = true; // the deflate stream was cut short
    // Too little data is caught here as well: 8 bytes where 10 were declared count as damage.
    if (damaged || quint64(data.size()) != declared) {
        fail(error, ArchiveErrorDamaged, overLimit ? "zip_error_larger_than_declared" : "zip_error_damaged",
             info.name);
        return {};
    }
    const quint32 crc = quint32(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
    if (crc != info.crc) {
        fail(error, ArchiveErrorChecksum, "zip_error_checksum", info.name);
        return {};
    }
    // Counted only after all checks have passed, so a refused entry uses up none of the total
    // limit.
    _totalExtracted += quint64(data.size());
    if (data.isNull())
        data = QByteArray("", 0); // an empty entry is data, not a failure
    return data;
}

bool UnzipArchive::extractToDirectory(const QString &directory, QuorvixError *error) {
    if (!isOpen()) {
        fail(error, ArchiveErrorNotOpen, "zip_error_not_open", QString());
        return false;
    }
    // What the second pass needs from the first: where the directory record is, and the name that
    // was checked.
    struct Planned {
        unz64_file_pos position;
        QString name;
    };
    std::vector<Planned> plan;
    quint64 total = 0;
    int result = unzGoToFirstFile(handle(_unzFile));
    while (result == UNZ_OK) {
        EntryInfo info;
        Planned entry;
        if (!currentEntryInfo(info) || unzGetFilePos64(handle(_unzFile), &entry.position) != UNZ_OK) {
            fail(error, ArchiveErrorDamaged, "zip_error_damaged", QString());
            return false;
        }
        if (!isSafeEntryName(info.name)) {
            fail(error, ArchiveErrorInvalidName, "zip_error_invalid_name", info.name);
            return false;
        }
        total += info.uncompressedSize;
        // The running sum covers this archive's declared sizes on top of what was extracted
        // earlier, so an archive that cannot fit is refused before the first file is written.
        if (info.uncompressedSize > _maximumEntrySize || _totalExtracted + total > _maximumTotalSize) {
            fail(error, ArchiveErrorTooLarge, "zip_error_entry_too_large", info.name);
            return false;
        }
        entry.name = info.name;
        plan.push_back(entry);
        result = unzGoToNextFile(handle(_unzFile));
    }
    if (result != UNZ_END_OF_LIST_OF_FILE) {
        fail(error, ArchiveErrorDamaged, "zip_error_damaged", QString());
        return false;
    }

    if (!QDir().mkpath(directory)) {
        fail(error, ArchiveErrorWriteFailed, "zip_error_cannot_write", directory);
        return false;
    }
    // Links in the path of the chosen folder itself are resolved here; the link checks below
    // concern only what lies beneath it. The result is empty when the folder cannot be resolved.
    const QString root = QFileInfo(directory).canonicalFilePath();
    if (root.isEmpty()) {
        fail(error, ArchiveErrorWriteFailed, "zip_error_cannot_write", directory);
        return false;
    }

    // A failure in this pass returns at once and leaves the files and folders written so far in
    // place.
    for (Planned &entry : plan) {
        // Empty and "." parts are dropped: "a/./b//c.txt" becomes a, b and c.txt.
        QStringList parts = entry.name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        parts.removeAll(QStringLiteral("."));
        const bool isFolder = entry.name.endsWith(QLatin1Char('/'));
        // A folder entry such as "./" names the root itself and needs no work; a file entry must
        // leave a name to write to.
        if (parts.isEmpty()) {
            if (isFolder)
                continue;
            fail(error, ArchiveErrorInvalidName, "zip_error_invalid_name", entry.name);
            return false;
        }
        // Taking the leaf off leaves just the folders in parts; for a folder entry all parts are
        // walked and created.
        const QString leaf = isFolder ? QString() : parts.takeLast();
        // Walk down from the root, creating folders but never passing a link.
        QString path = root;
        for (const QString &part : parts) {
            path += QLatin1Char('/') + part;
            const QFileInfo step(path);
            // The link test is separate because exists() and isDir() follow links: a link to a
            // folder would look like a folder, and a dangling one as if nothing were there.
            if (step.isSymLink() || (step.exists() && !step.isDir())) {
                fail(error, ArchiveErrorUnsafePath, "zip_error_unsafe_path", entry.name);
                return false;
            }
            // Creating one level is enough, since the earlier turns have checked or made the
            // parent.
            if (!step.exists() && !QDir().mkdir(path)) {
                fail(error, ArchiveErrorWriteFailed, "zip_error_cannot_write", entry.name);
                return false;
            }
        }
        if (isFolder)
            continue;
        const QString target = path + QLatin1Char('/') + leaf;
        const QFileInfo targetInfo(target);
        // An existing plain file passes; only a link or a folder at the target stops the
        // extraction.
        if (targetInfo.isSymLink() || targetInfo.isDir()) {
            fail(error, ArchiveErrorUnsafePath, "zip_error_unsafe_path", entry.name);
            return false;
        }
        EntryInfo info;
        // The first pass moved the current entry on, so it is set back before reading.
        if (unzGoToFilePos64(handle(_unzFile), &entry.position) != UNZ_OK || !currentEntryInfo(info)) {
            fail(error, ArchiveErrorDamaged, "zip_error_damaged", entry.name);
            return false;
        }
        const QByteArray data = readCurrentEntry(info, error);
        // Null is a failure whose error readCurrentEntry has already filled in; an empty entry is
        // not null and is written as an empty file.
        if (data.isNull())
            return false;
        QString reason;
        if (!writeFileAtomically(target, data, &reason)) {
            fail(error, ArchiveErrorWriteFailed, "zip_error_cannot_write", entry.name);
            if (error)
                error->failureReason = reason;
            return false;
        }
    }
    return true;
}

} // namespace quorvix
