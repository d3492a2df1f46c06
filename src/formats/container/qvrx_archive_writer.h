#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

#include "platform/quorvix_error.h"

namespace quorvix {

class CustomImageStore;
class ZipArchive;

// Builds one map container: "document/mindmap.xml", then "document/slides.xml"
// when there are slides, then one "images/<hash>.png" entry per picture, all
// deflated. Made for one container: add the map document, the slides and the
// pictures in that order, then call getArchiveData() once.
//
// A container written to a path appears there only when it is complete: until
// then, and whenever a step failed, a file already at the path stays as it was.
// A container that would pass the zip format's 4 GiB is refused with an error.
class QvrxArchiveWriter {
public:
    // Writes the container to the path; a temporary one is deleted when the
    // writer is released.
    QvrxArchiveWriter(const QString &fileName, bool isTemp);
    explicit QvrxArchiveWriter(const QString &fileName);
    // Builds the container in memory; only getArchiveData() gives it out.
    QvrxArchiveWriter(); // initWithTempFile
    ~QvrxArchiveWriter();
    QvrxArchiveWriter(const QvrxArchiveWriter &) = delete;
    QvrxArchiveWriter &operator=(const QvrxArchiveWriter &) = delete;

    static const QString mindMapEntryName; // "document/mindmap.xml"
    static const QString slidesEntryName;  // "document/slides.xml"
    static const QString imagesFolderName; // "images"

    QString fileName() const { return _fileName; }
    // Whether every step so far succeeded.
    bool isOK() const { return _archiveOK; }
    // The first failure, null while there was none.
    const QuorvixError &lastError() const { return _error; }

    // Each of these performs its addition even after an earlier failure and
    // folds its own result into isOK().
    bool addMindMapDocument(const QString &path);
    bool addMindMapDocumentData(const QByteArray &data); // dated now
    // Adds the file when it exists; a missing file changes nothing.
    bool addSlidesDocument(const QString &path);
    bool addSlidesDocumentData(const QByteArray &data); // dated now

    // Adds each picture of the store under "images/" and its file name. Keys
    // that are no content keys (built-in pictures) and pictures whose file is
    // missing are left out without making the container fail; an entry that
    // cannot be added for lack of room does. Answers the number added.
    int addCustomImages(const QSet<QString> &imageHashes, CustomImageStore *imageStore);
    int addCustomImages(const QStringList &imageHashes, CustomImageStore *imageStore);

    // Lowers the largest container written (at most 4 GiB less one byte).
    void setMaximumArchiveSize(quint64 size);

    // Finishes the container and answers its bytes; null (with the first
    // failure in *error) when any step failed. Nothing is replaced at the path
    // then.
    QByteArray getArchiveData(QuorvixError *error = nullptr);

private:
    bool fold(bool ok, const QuorvixError &stepError);
    bool addFile(const QString &path, const QString &entryName);

    QString _fileName;
    std::unique_ptr<ZipArchive> _archive;
    bool _archiveOK = false;
    bool _usesTempFile = false;
    bool _inMemory = false;
    bool _finished = false;
    QuorvixError _error;
};

} // namespace quorvix
