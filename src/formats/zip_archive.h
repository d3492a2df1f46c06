#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>

#include "formats/archive_base.h"

class QIODevice;

namespace quorvix {

// Writes a new zip file entry by entry, every entry deflated. The file appears
// at its path only when CloseZipFile2 finishes it: until then (and after a
// crash or a failed close) an earlier file at that path stays as it was.
// The format written has no 64-bit fields, so an entry that would take the
// archive past 4 GiB (or past a lower maximumArchiveSize) is refused.
class ZipArchive : public ArchiveBase {
public:
    static constexpr quint64 kFormatSizeLimit = 0xFFFFFFFFull;
    static constexpr int kFormatEntryLimit = 0xFFFF;

    ZipArchive();
    ~ZipArchive() override; // closes a file still open

    // Starts a new zip file at the path, replacing an existing one when closed.
    bool CreateZipFile2(const QString &path, QuorvixError *error = nullptr);
    // Starts a new zip archive in memory, answered by zipData() once closed.
    bool CreateZipInMemory(QuorvixError *error = nullptr);

    // Adds one entry holding the data; a null date gives all-zero date fields.
    // False for null data, no open archive, an unsafe name or when the archive
    // would grow past its limit (the archive stays open and usable).
    bool addDataToZip(const QByteArray &data, const QDateTime &fileDate, const QString &newName,
                      QuorvixError *error = nullptr);
    // Adds the whole file under the name, dated by its modification time.
    bool addFileToZip(const QString &filePath, const QString &newName, QuorvixError *error = nullptr);

    // Writes the central directory and finishes the file. False when nothing
    // was open or finishing failed.
    bool CloseZipFile2(QuorvixError *error = nullptr);
    // Drops the archive being written: a file at the path stays as it was
    // before CreateZipFile2, and an archive in memory is discarded.
    void AbortZipFile();

    // The bytes of an archive made by CreateZipInMemory, once it is closed.
    QByteArray zipData() const { return _memoryData; }

    // Largest archive this object writes; at most kFormatSizeLimit.
    quint64 maximumArchiveSize() const { return _maximumArchiveSize; }
    void setMaximumArchiveSize(quint64 size);

    bool isOpen() const { return _zipFile != nullptr; }

private:
    bool openOnDevice(std::unique_ptr<QIODevice> device, QuorvixError *error);
    void discardDevice();

    void *_zipFile = nullptr;
    std::unique_ptr<QIODevice> _device;
    bool _inMemory = false;
    QByteArray _memoryData;
    quint64 _centralDirectorySize = 0; // bytes the central directory will take
    int _entryCount = 0;
    quint64 _maximumArchiveSize = kFormatSizeLimit;
};

} // namespace quorvix
