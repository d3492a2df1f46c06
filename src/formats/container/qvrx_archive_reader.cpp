/*
 * Unpacks a map container through one UnzipArchive that stays open for the reader's lifetime.
 * Construction sets the limits, opens the archive and lists its names; only when all of that
 * succeeds does the reader become valid, and extraction and picture import depend on it. The
 * picture import walks the listed names, checks each picture against the hash in its name and
 * passes it to the image store. Refusals are gathered on the way and judged at the end, when it is
 * known which pictures were stored after all.
 */
#include "formats/container/qvrx_archive_reader.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include "formats/container/container_errors.h"
#include "formats/container/qvrx_archive_writer.h"
#include "formats/unzip_archive.h"
#include "model/custom_image_store.h"
#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "model/image_utilities.h"
#include "platform/string_table.h"

namespace quorvix {

QvrxArchiveReader::QvrxArchiveReader(const QString &fileName, bool isTemp, QuorvixError *error)
    : _fileName(fileName), _archive(std::make_unique<UnzipArchive>()), _usesTempFile(isTemp) {
    // The limits are set before the container is opened, so they already hold for the first
    // extraction.
    setMaximumEntrySize(kMaximumContainerEntrySize);
    setMaximumTotalSize(kMaximumContainerUnpackedSize);
    if (_archive->UnzipOpenFile(fileName, error))
        listEntries(error);
}

QvrxArchiveReader::QvrxArchiveReader(const QString &fileName, QuorvixError *error)
    : QvrxArchiveReader(fileName, false, error) {}

QvrxArchiveReader::QvrxArchiveReader(const QByteArray &data, QuorvixError *error)
    : _archive(std::make_unique<UnzipArchive>()) {
    setMaximumEntrySize(kMaximumContainerEntrySize);
    setMaximumTotalSize(kMaximumContainerUnpackedSize);
    if (_archive->UnzipOpenData(data, error))
        listEntries(error);
}

QvrxArchiveReader::~QvrxArchiveReader() {
    // The archive is closed before the file is removed, because Windows does not delete a file
    // that is still open. A temporary file goes even when it never opened as a container.
    _archive->UnzipCloseFile();
    if (_usesTempFile && !_fileName.isEmpty())
        QFile::remove(_fileName);
}

void QvrxArchiveReader::listEntries(QuorvixError *error) {
    QStringList names;
    // On failure the archive is closed and _valid stays false, so extractFile() answers with an
    // error and the picture import stores nothing.
    if (!_archive->readContainedFiles(names, error)) {
        _archive->UnzipCloseFile();
        return;
    }
    // isPictureEntryName() splits at "/" only; with its backslash kept, "images\x.png" would not
    // count as a picture.
    for (QString &name : names)
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    _files = names;
    _valid = true;
}

void QvrxArchiveReader::setMaximumEntrySize(quint64 size) {
    _archive->setMaximumEntrySize(size);
}

void QvrxArchiveReader::setMaximumTotalSize(quint64 size) {
    _archive->setMaximumTotalSize(size);
}

QByteArray QvrxArchiveReader::extractFile(const QString &name, QuorvixError *error) {
    if (!_valid) {
        setError(error, QuorvixErrorWithDetails(ArchiveErrorNotOpen));
        return QByteArray();
    }
    return _archive->extractFileData(name, error);
}

QByteArray QvrxArchiveReader::extractMindMapDocument() {
    return extractFile(QvrxArchiveWriter::mindMapEntryName);
}

QByteArray QvrxArchiveReader::extractMindMapDocument(QuorvixError *error) {
    return extractFile(QvrxArchiveWriter::mindMapEntryName, error);
}

QByteArray QvrxArchiveReader::extractSlidesDocument(QuorvixError *error) {
    return extractFile(QvrxArchiveWriter::slidesEntryName, error);
}

// The split is at the last slash and the whole folder must match, so "Images/x.PNG" passes while
// "a/images/x.png" and "x.png" do not.
bool QvrxArchiveReader::isPictureEntryName(const QString &name) {
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return false;
    const QString folder = name.left(slash);
    const QString leaf = name.mid(slash + 1);
    return folder.compare(QvrxArchiveWriter::imagesFolderName, Qt::CaseInsensitive) == 0 &&
           QFileInfo(leaf).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0;
}

// Without a store or a valid container this answers 0 and leaves *error alone. *error may be set
// although pictures were stored, so the count does not tell whether something was refused.
int QvrxArchiveReader::importCustomImages(CustomImageStore *imageStore, QuorvixError *error) {
    if (!imageStore || !_valid)
        return 0;
    int imported = 0;
    // A picture may be in the container more than once (a program that appends to archives leaves
    // the older copy): a damaged copy is refused only when no other copy of the name is stored.
    struct Refusal {
        QString name;
        QString path;
        QuorvixError cause;
    };
    QList<Refusal> refusals;
    const auto refuse = [&](const QString &name, const QString &path, const QuorvixError &cause) {
        refusals.append({name, path, cause});
    };
    // Keys are case-folded: "images/AB.png" and "images/ab.png" are occurrences 0 and 1 of one
    // name.
    QHash<QString, int> occurrences; // of each name so far, as the archive finds names
    for (const QString &name : std::as_const(_files)) {
        if (!isPictureEntryName(name))
            continue;
        // Counted before any check can skip the entry. Otherwise a skipped copy would shift the
        // number of the later ones, and the wrong copy would be extracted.
        const int occurrence = occurrences[name.toCaseFolded()]++;
        const QString leaf = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
        // The extension check above ensures a dot and three letters at the end, so at least four
        // characters are there; a bare ".png" gives an empty hash, which is refused below.
        const QString hash = leaf.left(leaf.size() - 4); // without ".png"
        // The name becomes a file name only as 40 lower-case hex digits.
        const QString stem = safeImageFileStem(hash);
        if (!isContentKey(stem)) {
            // The empty path marks a refusal that no other copy can lift in the final loop.
            refuse(name, QString(), QuorvixError());
            continue;
        }
        const QString path = imageStore->customImageFilePath(stem);
        if (path.isEmpty())
            continue;
        // This also skips further copies of a name once an earlier copy from this container has
        // been stored.
        if (QFileInfo::exists(path))
            continue; // a picture already stored is never replaced
        QuorvixError extractError;
        const QByteArray data = _archive->extractFileData(name, &extractError, occurrence);
        // Only null means a failed extraction; an entry that is merely empty goes on to the hash
        // check.
        if (data.isNull()) {
            refuse(name, path, extractError);
            continue;
        }
        // The store takes the picture only when its bytes hash to the name.
        if (sha1Hex(data) != stem || imageStore->importImageDataWithExternalHash(data, stem).isEmpty()) {
            refuse(name, path, QuorvixError());
            continue;
        }
        ++imported;
    }
    // Runs after all entries because a good copy may follow a damaged one. If copy 0 fails and
    // copy 1 is stored, the file exists by now and the refusal of copy 0 is dropped.
    for (const Refusal &refusal : std::as_const(refusals)) {
        if (!refusal.path.isEmpty() && QFileInfo::exists(refusal.path))
            continue; // another copy was stored
        // A null cause means the archive reported nothing and the name or the hash was at fault,
        // so the message names the entry instead.
        if (refusal.cause.isNull())
            setContainerError(error, ContainerErrorBadPicture, "container_error_bad_picture", refusal.name);
        else
            setError(error, refusal.cause);
        // Only the first refusal that still stands is reported.
        break;
    }
    return imported;
}

void QvrxArchiveReader::importCustomImages(CustomImageStore *imageStore) {
    // This form has no way to report, so refused pictures are left out silently.
    importCustomImages(imageStore, nullptr);
}

int QvrxArchiveReader::importCustomImagesReportingSkipped(CustomImageStore *imageStore) {
    QuorvixError skipped;
    const int imported = importCustomImages(imageStore, &skipped);
    if (!skipped.isNull())
        FeedbackCenter::feedbackCenter().addItemWithTitle(
            localizedString(QStringLiteral("container_picture_skipped")),
            skipped.failureReason.isEmpty() ? skipped.description : skipped.failureReason,
            FeedbackStateWarning);
    return imported;
}

std::unique_ptr<MapContainerReader> QvrxArchiveReader::readerForData(const QByteArray &data) {
    auto reader = std::make_unique<QvrxArchiveReader>(data);
    // isValid() covers opening and listing, so a container that opens but whose names cannot be
    // listed gives null as well.
    if (!reader->isValid())
        return nullptr;
    return reader;
}

} // namespace quorvix
