/*
 * Builds a map container step by step in a ZipArchive, either for a path or in memory. Each step
 * passes its result through fold(), which remembers the first error and clears the OK flag for
 * good. getArchiveData() ends the work: it closes the archive and hands out the bytes if all went
 * well, and otherwise aborts it and reports that first error. After that the writer is finished
 * and cannot be used for a second container.
 */
#include "formats/container/qvrx_archive_writer.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "formats/zip_archive.h"
#include "model/custom_image_store.h"
#include "model/image_utilities.h"

namespace quorvix {

// QvrxArchiveReader looks entries up by these same constants, so changing one makes containers
// already written unreadable in that part.
const QString QvrxArchiveWriter::mindMapEntryName = QStringLiteral("document/mindmap.xml");
const QString QvrxArchiveWriter::slidesEntryName = QStringLiteral("document/slides.xml");
const QString QvrxArchiveWriter::imagesFolderName = QStringLiteral("images");

QvrxArchiveWriter::QvrxArchiveWriter(const QString &fileName, bool isTemp)
    : _fileName(fileName), _archive(std::make_unique<ZipArchive>()), _usesTempFile(isTemp) {
    QuorvixError error;
    // Set before the first fold(), which can only clear the flag. A container that could not be
    // created thus starts out as not OK.
    _archiveOK = true;
    fold(_archive->CreateZipFile2(fileName, &error), error);
}

QvrxArchiveWriter::QvrxArchiveWriter(const QString &fileName) : QvrxArchiveWriter(fileName, false) {}

QvrxArchiveWriter::QvrxArchiveWriter() : _archive(std::make_unique<ZipArchive>()), _inMemory(true) {
    QuorvixError error;
    _archiveOK = true;
    fold(_archive->CreateZipInMemory(&error), error);
}

QvrxArchiveWriter::~QvrxArchiveWriter() {
    // A container never finished never replaces what was at the path.
    _archive->AbortZipFile();
    if (_usesTempFile && _finished && !_fileName.isEmpty())
        QFile::remove(_fileName);
}

void QvrxArchiveWriter::setMaximumArchiveSize(quint64 size) {
    _archive->setMaximumArchiveSize(size);
}

// Keeps the first error and ignores later ones, which are often mere consequences. A failure that
// brings no error of its own becomes ArchiveErrorWriteFailed, so lastError() is not null once a
// step has failed here.
bool QvrxArchiveWriter::fold(bool ok, const QuorvixError &stepError) {
    if (!ok) {
        if (_error.isNull())
            _error = stepError.isNull() ? QuorvixErrorWithDetails(ArchiveErrorWriteFailed) : stepError;
        _archiveOK = false;
    }
    return ok;
}

bool QvrxArchiveWriter::addFile(const QString &path, const QString &entryName) {
    QuorvixError error;
    const bool ok = _archive->addFileToZip(path, entryName, &error);
    return fold(ok, error);
}

bool QvrxArchiveWriter::addMindMapDocument(const QString &path) {
    return addFile(path, mindMapEntryName);
}

bool QvrxArchiveWriter::addMindMapDocumentData(const QByteArray &data) {
    QuorvixError error;
    const bool ok = _archive->addDataToZip(data, QDateTime::currentDateTime(), mindMapEntryName, &error);
    return fold(ok, error);
}

bool QvrxArchiveWriter::addSlidesDocument(const QString &path) {
    // Slides are optional: no path or no such file counts as success and adds no entry.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return true;
    return addFile(path, slidesEntryName);
}

bool QvrxArchiveWriter::addSlidesDocumentData(const QByteArray &data) {
    if (data.isEmpty())
        return true;
    QuorvixError error;
    const bool ok = _archive->addDataToZip(data, QDateTime::currentDateTime(), slidesEntryName, &error);
    return fold(ok, error);
}

int QvrxArchiveWriter::addCustomImages(const QSet<QString> &imageHashes, CustomImageStore *imageStore) {
    // A QSet has no fixed order, so its keys are sorted before the entries are written.
    QStringList sorted(imageHashes.cbegin(), imageHashes.cend());
    sorted.sort(); // the same map gives the same container
    return addCustomImages(sorted, imageStore);
}

int QvrxArchiveWriter::addCustomImages(const QStringList &imageHashes, CustomImageStore *imageStore) {
    if (!imageStore)
        return 0;
    int added = 0;
    for (const QString &hash : imageHashes) {
        // The check is made on the file stem of the key, the same test the reader applies to entry
        // names on import.
        if (!isContentKey(safeImageFileStem(hash)))
            continue; // built-in pictures travel by name only
        const QString path = imageStore->customImageFilePath(hash);
        if (path.isEmpty() || !QFileInfo(path).isFile())
            continue; // a missing picture is left out; the map still opens without it
        QuorvixError error;
        // The entry takes the name of the stored file, from which the reader later gets the hash
        // to check the bytes against.
        const QString entryName = imagesFolderName + QLatin1Char('/') + QFileInfo(path).fileName();
        // Errors other than the three below only leave the picture out: it is not counted and
        // isOK() stays as it was.
        if (_archive->addFileToZip(path, entryName, &error)) {
            ++added;
        } else if (error.code == ArchiveErrorTooLarge || error.code == ArchiveErrorWriteFailed ||
                   error.code == ArchiveErrorNotOpen) {
            // Not a missing picture but a container that cannot hold it: a
            // container silently short of its pictures would lose them.
            fold(false, error);
        }
    }
    return added;
}

QByteArray QvrxArchiveWriter::getArchiveData(QuorvixError *error) {
    // Reached on a second call, or when the archive was never created. An error noted earlier is
    // kept, so the caller learns the original cause. A second call gives null even after a
    // success, so the bytes of the first must be kept.
    if (_finished || !_archive->isOpen()) {
        if (_error.isNull())
            _error = QuorvixErrorWithDetails(ArchiveErrorNotOpen);
        _archiveOK = false;
        setError(error, _error);
        return QByteArray();
    }
    // An earlier step failed, so the archive is aborted rather than closed; closing would complete
    // a container that lacks entries.
    if (!_archiveOK) {
        _archive->AbortZipFile();
        _finished = true;
        setError(error, _error);
        return QByteArray();
    }
    QuorvixError closeError;
    // Closing comes before the bytes are taken, because a zip file's central directory is written
    // last and the archive cannot be read without it.
    const bool closed = _archive->CloseZipFile2(&closeError);
    _finished = true;
    if (!closed) {
        fold(false, closeError);
        setError(error, _error);
        return QByteArray();
    }
    if (_inMemory)
        return _archive->zipData();
    QFile file(_fileName);
    // The container is already complete at its path here; only reading it back failed. _error can
    // be set directly, since no step has failed before this point.
    if (!file.open(QIODevice::ReadOnly)) {
        _archiveOK = false;
        _error = QuorvixErrorWithDetails(ArchiveErrorCannotOpen);
        setError(error, _error);
        return QByteArray();
    }
    return file.readAll();
}

} // namespace quorvix
