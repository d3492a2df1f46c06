#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

#include "formats/container/map_container_reader.h"
#include "platform/quorvix_error.h"

namespace quorvix {

class CustomImageStore;
class UnzipArchive;

// What one map container may unpack to unless its reader is told otherwise: a
// map document or picture of up to 128 MiB, and 512 MiB in all, far above any
// real map and far below what a crafted container could make a reader unpack
// with the zip defaults.
inline constexpr quint64 kMaximumContainerEntrySize = 128ull * 1024 * 1024;
inline constexpr quint64 kMaximumContainerUnpackedSize = 512ull * 1024 * 1024;

// Takes a map container apart. The reader opens the container once, lists its
// entries and keeps it open until released. A container that is no zip file,
// or that holds an entry whose name could leave a folder, yields a reader with
// no entries whose extractions answer null. Entries are found ignoring letter
// case; sizes and checksums are checked on every extraction.
class QvrxArchiveReader : public MapContainerReader {
public:
    // A temporary file is deleted when the reader is released.
    QvrxArchiveReader(const QString &fileName, bool isTemp, QuorvixError *error = nullptr);
    explicit QvrxArchiveReader(const QString &fileName, QuorvixError *error = nullptr);
    // Reads container bytes held in memory.
    explicit QvrxArchiveReader(const QByteArray &data, QuorvixError *error = nullptr); // initWithData
    ~QvrxArchiveReader() override;
    QvrxArchiveReader(const QvrxArchiveReader &) = delete;
    QvrxArchiveReader &operator=(const QvrxArchiveReader &) = delete;

    // Whether the container opened and every entry name is acceptable.
    bool isValid() const { return _valid; }
    // The entry names in directory order.
    const QStringList &files() const { return _files; }

    QByteArray extractMindMapDocument() override;
    QByteArray extractMindMapDocument(QuorvixError *error);
    QByteArray extractSlidesDocument(QuorvixError *error = nullptr);
    QByteArray extractFile(const QString &name, QuorvixError *error = nullptr);

    // Whether the entry is a picture: folder exactly "images" and extension
    // "png", both ignoring case.
    static bool isPictureEntryName(const QString &name);

    // Copies the container's pictures that the store lacks into it, announcing
    // each. A picture is stored only when the lower-cased name is 40 hex digits
    // equal to the SHA-1 of its PNG bytes; others are skipped and the first
    // refusal is reported in *error. A name the container holds more than once
    // is stored from the first copy that passes, and refused only when none
    // does. Answers the number stored.
    int importCustomImages(CustomImageStore *imageStore, QuorvixError *error);
    void importCustomImages(CustomImageStore *imageStore) override;
    // Imports the pictures as above for a map being opened: the map opens without those left
    // out, and the first refusal is told to the user as a warning of the feedback centre.
    int importCustomImagesReportingSkipped(CustomImageStore *imageStore);

    // Limits of one entry and of all extractions together; a new reader starts
    // with kMaximumContainerEntrySize and kMaximumContainerUnpackedSize.
    void setMaximumEntrySize(quint64 size);
    void setMaximumTotalSize(quint64 size);

    // Opens container bytes for the storages (see DataMindMapStorage), null
    // when they are no readable container.
    static std::unique_ptr<MapContainerReader> readerForData(const QByteArray &data);

private:
    void listEntries(QuorvixError *error);

    QStringList _files;
    QString _fileName;
    std::unique_ptr<UnzipArchive> _archive;
    bool _usesTempFile = false;
    bool _valid = false;
};

} // namespace quorvix
