/*
 * Writes zip archives through minizip, either to an AtomicFile that is committed only when closing
 * succeeds, or to a memory buffer whose bytes move to _memoryData on closing. An archive is
 * created, filled and then closed or aborted, one at a time per object. Files are read whole and
 * go through addDataToZip, which checks name and size before it writes anything. The entry count
 * and the directory size are tracked along the way, because the central directory is written only
 * at the end and must still fit then.
 */
#include "formats/zip_archive.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <minizip/zip.h>
#include <zlib.h>

#include "platform/atomic_file.h"
#include "platform/quorvix_error.h"

namespace quorvix {

namespace {

// Fixed sizes of the zip records written per entry and once per archive.
constexpr quint64 kLocalHeaderSize = 30;
constexpr quint64 kCentralHeaderSize = 46;
constexpr quint64 kEndRecordSize = 22;
constexpr quint64 kDataDescriptorSize = 16;
constexpr uLong kUtf8NameFlag = 1u << 11;
constexpr uLong kVersionMadeBy = 0; // what the library writes by default: MS-DOS, version 0

zipFile zipHandle(void *file) {
    return static_cast<zipFile>(file);
}

} // namespace

ZipArchive::ZipArchive() = default;

ZipArchive::~ZipArchive() {
    // An archive still open is completed and committed, not dropped, and a failure goes
    // unreported. Callers that want the result or want to discard the archive must close or abort
    // it first.
    CloseZipFile2();
}

void ZipArchive::setMaximumArchiveSize(quint64 size) {
    // The limit can be lowered freely, but larger values are cut to what the format can hold.
    _maximumArchiveSize = qMin(size, kFormatSizeLimit);
}

bool ZipArchive::CreateZipFile2(const QString &path, QuorvixError *error) {
    auto file = std::make_unique<AtomicFile>(path);
    if (isOpen() || !file->open(QIODevice::WriteOnly)) {
        fail(error, ArchiveErrorCannotOpen, "zip_error_cannot_create", QFileInfo(path).fileName());
        // With an archive already open, the new file was never tried and has no error text to
        // give.
        if (error && !isOpen())
            error->failureReason = file->errorString();
        return false;
    }
    _inMemory = false;
    return openOnDevice(std::move(file), error);
}

bool ZipArchive::CreateZipInMemory(QuorvixError *error) {
    if (isOpen()) {
        fail(error, ArchiveErrorCannotOpen, "zip_error_cannot_create", QString());
        return false;
    }
    auto buffer = std::make_unique<QBuffer>();
    buffer->open(QIODevice::ReadWrite);
    _inMemory = true;
    _memoryData.clear();
    return openOnDevice(std::move(buffer), error);
}

bool ZipArchive::openOnDevice(std::unique_ptr<QIODevice> device, QuorvixError *error) {
    zlib_filefunc64_def functions;
    fillDeviceFunctions(&functions);
    _device = std::move(device);
    _zipFile = zipOpen2_64(_device.get(), APPEND_STATUS_CREATE, nullptr, &functions);
    // Both counters describe the archive being written and start again with each one.
    _centralDirectorySize = 0;
    _entryCount = 0;
    if (!_zipFile) {
        discardDevice();
        fail(error, ArchiveErrorCannotOpen, "zip_error_cannot_create", QString());
        return false;
    }
    return true;
}

void ZipArchive::discardDevice() {
    // The cast yields null for a memory buffer, so only a file has its pending write cancelled.
    if (auto *saveFile = qobject_cast<AtomicFile *>(_device.get()))
        saveFile->cancelWriting();
    _device.reset();
}

bool ZipArchive::addDataToZip(const QByteArray &data, const QDateTime &fileDate, const QString &newName,
                              QuorvixError *error) {
    // Null means missing data and is refused; an empty but non-null array makes an empty entry.
    if (data.isNull() || !isOpen()) {
        fail(error, ArchiveErrorNotOpen, data.isNull() ? "zip_error_no_data" : "zip_error_not_open", newName);
        return false;
    }
    const QByteArray name = newName.toUtf8();
    // The format stores the name's length in 16 bits, and it counts UTF-8 bytes, not characters:
    // 40000 times "é" is 80000 bytes and too long.
    if (!isSafeEntryName(newName) || name.size() > 0xFFFF) {
        fail(error, ArchiveErrorInvalidName, "zip_error_invalid_name", newName);
        return false;
    }

    // Refuse the entry when even its worst-case deflated size, with the headers
    // still to come, could take the archive past the format's 32-bit offsets.
    const quint64 position = quint64(_device->pos());
    const quint64 worstEntry = kLocalHeaderSize + quint64(name.size()) +
                               quint64(compressBound(uLong(qMin<qsizetype>(data.size(), 0xFFFFFFFF)))) +
                               kDataDescriptorSize;
    // The directory holds a record for every entry, so the records of earlier entries count along
    // with this one.
    const quint64 centralAfter = _centralDirectorySize + kCentralHeaderSize + quint64(name.size());
    // For 1000 bytes named "a.txt" as the first entry, with a compressBound of 1013, the sum is 30
    // + 5 + 1013 + 16 for the entry, 46 + 5 for the directory and 22 for the end record: 1137
    // bytes. A refusal writes nothing, so the archive stays usable for smaller entries.
    if (quint64(data.size()) >= kFormatSizeLimit || _entryCount >= kFormatEntryLimit ||
        position + worstEntry + centralAfter + kEndRecordSize > _maximumArchiveSize) {
        fail(error, ArchiveErrorTooLarge, "zip_error_archive_too_large", newName);
        return false;
    }

    // Zeroing leaves dosDate at 0, which makes minizip take the time from tmz_date.
    zip_fileinfo info = {};
    const DateFields date = dateFields(fileDate);
    info.tmz_date.tm_sec = date.second;
    info.tmz_date.tm_min = date.minute;
    info.tmz_date.tm_hour = date.hour;
    info.tmz_date.tm_mday = date.day;
    // minizip counts months from 0, so the month from dateFields must do the same.
    info.tmz_date.tm_mon = date.month;
    info.tmz_date.tm_year = date.year;

    // Names beyond ASCII carry the format's UTF-8 flag so that other tools
    // decode them as UTF-8 rather than as the old DOS code page.
    bool ascii = true;
    for (char c : name)
        ascii = ascii && uchar(c) < 0x80;
    const uLong flags = ascii ? 0 : kUtf8NameFlag;
    // The final 0 turns the zip64 extension off, which is why the sizes had to be checked against
    // the 32-bit limit above.
    if (zipOpenNewFileInZip4_64(zipHandle(_zipFile), name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                Z_DEFAULT_STRATEGY, nullptr, 0, kVersionMadeBy, flags, 0) != ZIP_OK) {
        fail(error, ArchiveErrorWriteFailed, "zip_error_write_failed", newName);
        return false;
    }
    // Counted once the entry is begun, so an entry whose data then fails to be written still
    // counts against the limits.
    ++_entryCount;
    _centralDirectorySize += kCentralHeaderSize + quint64(name.size());
    if (zipWriteInFileInZip(zipHandle(_zipFile), data.constData(), unsigned(data.size())) != ZIP_OK ||
        zipCloseFileInZip(zipHandle(_zipFile)) != ZIP_OK) {
        fail(error, ArchiveErrorWriteFailed, "zip_error_write_failed", newName);
        return false;
    }
    return true;
}

bool ZipArchive::addFileToZip(const QString &filePath, const QString &newName, QuorvixError *error) {
    if (!isOpen()) {
        fail(error, ArchiveErrorNotOpen, "zip_error_not_open", newName);
        return false;
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, ArchiveErrorCannotOpen, "zip_error_cannot_read_file", QFileInfo(filePath).fileName());
        return false;
    }
    // Tested before reading, so an oversized file is not loaded into memory first.
    if (quint64(file.size()) >= _maximumArchiveSize) {
        fail(error, ArchiveErrorTooLarge, "zip_error_archive_too_large", newName);
        return false;
    }
    QByteArray data = file.readAll();
    // readAll returns whatever it got before an error, so only the error state tells a short read
    // from a complete one.
    if (file.error() != QFileDevice::NoError) {
        fail(error, ArchiveErrorCannotOpen, "zip_error_cannot_read_file", QFileInfo(filePath).fileName());
        return false;
    }
    if (data.isNull())
        data = QByteArray("", 0); // an empty file is an empty entry, not missing data
    const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
    return addDataToZip(data, modified, newName, error);
}

void ZipArchive::AbortZipFile() {
    if (!isOpen())
        return;
    // zipClose releases minizip's state and still writes through the device, so the device is
    // discarded only afterwards; for a file, that cancels the write.
    zipClose(zipHandle(_zipFile), nullptr);
    _zipFile = nullptr;
    _memoryData.clear();
    discardDevice();
}

bool ZipArchive::CloseZipFile2(QuorvixError *error) {
    if (!isOpen()) {
        fail(error, ArchiveErrorNotOpen, "zip_error_not_open", QString());
        return false;
    }
    // This writes the central directory and the end record, so the archive is complete only after
    // it succeeds. The handle is gone either way, and a failed close cannot be repeated.
    const bool closed = zipClose(zipHandle(_zipFile), nullptr) == ZIP_OK;
    _zipFile = nullptr;
    bool finished = closed;
    QString reason;
    // A file is committed only when the zip structure was finished; otherwise the write is
    // cancelled.
    if (auto *saveFile = qobject_cast<AtomicFile *>(_device.get())) {
        if (closed)
            finished = saveFile->commit();
        else
            saveFile->cancelWriting();
        reason = saveFile->systemError() ? saveFile->errorString() : QString();
    } else if (_inMemory && closed) {
        // The bytes are taken before the device is destroyed below. After a failed close
        // _memoryData stays empty, as CreateZipInMemory left it.
        _memoryData = static_cast<QBuffer *>(_device.get())->data();
    }
    _device.reset();
    if (!finished) {
        fail(error, ArchiveErrorWriteFailed, "zip_error_write_failed", QString());
        if (error)
            error->failureReason = reason;
    }
    return finished;
}

} // namespace quorvix
