#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

#include "formats/archive_base.h"

class QIODevice;

namespace quorvix {

// Lists a zip file and extracts its entries into memory or into a folder.
// Reading is guarded: entries larger than maximumEntrySize, extraction beyond
// maximumTotalSize in all, data that does not match its declared size, CRC
// mismatches, encrypted entries and unsafe entry names are refused with an
// error. Extraction into a folder never writes outside it and never follows a
// symbolic link.
class UnzipArchive : public ArchiveBase {
public:
    static constexpr quint64 kDefaultMaximumEntrySize = 512ull * 1024 * 1024;
    static constexpr quint64 kDefaultMaximumTotalSize = 2048ull * 1024 * 1024;

    UnzipArchive();
    ~UnzipArchive() override; // closes a file still open

    // Opens the zip file for reading; false when it is no zip file.
    bool UnzipOpenFile(const QString &path, QuorvixError *error = nullptr);
    // Opens zip data held in memory.
    bool UnzipOpenData(const QByteArray &data, QuorvixError *error = nullptr);

    // Appends every entry's name in central-directory order. False for an
    // archive without entries, an unreadable directory or an unsafe name
    // (nothing is appended then).
    bool readContainedFiles(QStringList &files, QuorvixError *error = nullptr);

    // The uncompressed contents of the entry, found regardless of letter case;
    // null on any failure. An archive may hold a name more than once: the
    // occurrence says which of its entries, in directory order.
    QByteArray extractFileData(const QString &name, QuorvixError *error = nullptr, int occurrence = 0);

    // Writes every entry below the folder, creating subfolders. The whole
    // archive is checked (names, sizes) before anything is written.
    bool extractToDirectory(const QString &directory, QuorvixError *error = nullptr);

    // True when no file is open or closing succeeded.
    bool UnzipCloseFile();

    quint64 maximumEntrySize() const { return _maximumEntrySize; }
    void setMaximumEntrySize(quint64 size) { _maximumEntrySize = size; }
    // Limit of all bytes extracted by this object together.
    quint64 maximumTotalSize() const { return _maximumTotalSize; }
    void setMaximumTotalSize(quint64 size) { _maximumTotalSize = size; }
    quint64 totalExtractedSize() const { return _totalExtracted; }

    bool isOpen() const { return _unzFile != nullptr; }

protected:
    struct EntryInfo {
        QString name;
        quint64 compressedSize = 0;
        quint64 uncompressedSize = 0;
        quint32 crc = 0;
        int method = 0;
        bool encrypted = false;
    };

    // The information of the current entry; false when it cannot be read.
    bool currentEntryInfo(EntryInfo &info);
    // Reads the current entry whole, checking size, limits and CRC.
    QByteArray readCurrentEntry(const EntryInfo &info, QuorvixError *error);

    void *_unzFile = nullptr;

private:
    bool openOnDevice(std::unique_ptr<QIODevice> device, QuorvixError *error);
    // Moves to the first entry whose name matches in any letter case, through
    // an index of the directory built on the first lookup.
    bool goToEntry(const QString &name, int occurrence = 0);

    struct EntryPosition {
        quint64 directoryOffset = 0;
        quint64 entryNumber = 0;
    };
    QHash<QString, QList<EntryPosition>> _positions; // case-folded name -> its entries in order
    bool _indexed = false;

    std::unique_ptr<QIODevice> _device;
    quint64 _maximumEntrySize = kDefaultMaximumEntrySize;
    quint64 _maximumTotalSize = kDefaultMaximumTotalSize;
    quint64 _totalExtracted = 0;
};

} // namespace quorvix
