#include "store/documents_storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBoundaryFinder>

#include <algorithm>

#include "base/file_helpers.h"
#include "platform/string_table.h"
#include "store/cloud/cloud_sync_decision.h"
#include "store/document_services.h"
#include "store/document_url_cache.h"
#include "store/document_url_cache_item.h"
#include "store/documents_provider.h"
#include "store/external_document.h"
#include "store/external_provider.h"
#include "store/storage_working_folder.h"
#include "store/store_files.h"

namespace quorvix {

DocumentsStorage::DocumentsStorage(MindMapProvider *provider, const QString &mindMapId,
                                   const QString &cacheDirectory)
    : WorkingFolderStorage(provider, mindMapId, cacheDirectory) {}

DocumentsStorage::~DocumentsStorage() = default;

namespace {

// A file emptied by another program (a copy written in place that has only
// begun, a failed download, a program stopped while writing) holds no version
// of a map: there is nothing to read in, and nothing a save could lose, as
// with a file gone.
bool holdsAVersion(const FileStamp &stamp) {
    return stamp.size > 0;
}

} // namespace

DocumentServices *DocumentsStorage::services() const {
    auto *documents = dynamic_cast<DocumentsProvider *>(provider());
    return documents ? documents->services() : nullptr;
}

QUrl DocumentsStorage::securityScopedURL() const {
    if (m_securityScopedURL.isEmpty()) {
        if (DocumentServices *services = this->services())
            m_securityScopedURL = services->securityScopedURLForFileId(id());
        else
            m_securityScopedURL = DocumentURLCache::restoreURLForId(id());
    }
    return m_securityScopedURL;
}

QString DocumentsStorage::title() const {
    const QUrl url = securityScopedURL();
    return QFileInfo(url.isEmpty() ? id() : url.toLocalFile()).fileName();
}

void DocumentsStorage::detectExternalChanges() {
    if (!isOpen() || m_timeStamp.isNull() || m_isSaving)
        return;
    // Size, date and the file itself: sync clients replace files by renaming
    // and often give them the date they had elsewhere.
    const FileStamp now = fileStampOfPath(filePath());
    if (holdsAVersion(now) && now != m_fileStamp)
        externallyChanged();
}

void DocumentsStorage::watchFile(bool watch) {
    auto *documents = dynamic_cast<DocumentsProvider *>(provider());
    if (watch && m_watchedPath.isEmpty()) {
        m_watchedPath = filePath();
        if (documents)
            documents->watchFile(m_watchedPath, true);
    } else if (!watch && !m_watchedPath.isEmpty()) {
        if (documents)
            documents->watchFile(m_watchedPath, false);
        m_watchedPath.clear();
    }
}

QByteArray DocumentsStorage::readSourceData() const {
    return ExternalDocument::readSourceData(securityScopedURL());
}

void DocumentsStorage::open() {
    if (!unpack())
        return;
    MindMapStorage::open();
    watchFile(true);
    // A save killed midway left the copy it was writing hidden beside the file, as large as the map.
    removeAbandonedTemporariesOf(filePath());
}

bool DocumentsStorage::unpackFile(QuorvixError *error) {
    FileStamp stamp;
    const QByteArray data = ExternalDocument::readSourceData(securityScopedURL(), &stamp);
    if (data.isEmpty()) {
        // A file of no bytes is there to see: its reason is that it is empty, where the working copy
        // it never gave would be named missing.
        if (!data.isNull())
            setLocalizedError(error, FilesErrorNotReadable, "map_file_empty_error");
        return false;
    }
    // The version read is the known one from now on, also when it cannot be
    // unpacked: its change is reported once, and the editor keeps it aside
    // before a save writes over it, as it does a map document it cannot parse.
    m_fileStamp = stamp;
    m_timeStamp = DocumentURLCache::modificationDate(filePath());
    return workingFolder().open(data, error);
}

void DocumentsStorage::close() {
    watchFile(false);
    WorkingFolderStorage::close();
}

bool DocumentsStorage::commitMindMap(MindMap *mindMap, MapSlides *slides, QuorvixError *error) {
    const QByteArray container = workingFolder().commitMindMap(mindMap, slides, error);
    if (container.isEmpty())
        return false;
    const QUrl url = securityScopedURL();
    if (url.isEmpty() || !url.isLocalFile()) {
        setLocalizedError(error, FilesErrorWriteFailed, "gdrive_file_save_error");
        return false;
    }
    // Another program changed the file since it was read or written here: its
    // version stays, ours goes beside it, and the editor then shows the file.
    const FileStamp onDisk = fileStampOfPath(url.toLocalFile());
    if (m_fileStamp.exists() && holdsAVersion(onDisk) && onDisk != m_fileStamp) {
        const QString copy = saveConflictCopy(container, error);
        if (copy.isNull())
            return false;
        reportConflictCopy(copy);
        runLater([this] { detectExternalChanges(); });
        return true;
    }
    // The save is done before the editor hears the answer: a failure keeps the
    // old file and is reported as a failed save.
    m_isSaving = true;
    FileStamp written;
    const bool saved = ExternalDocument(container).saveToURL(url, error, &written);
    if (auto *documents = dynamic_cast<DocumentsProvider *>(provider()))
        documents->documentSaved(id());
    else
        documentSaved(id());
    if (!saved)
        return false;
    m_fileStamp = written;
    // The list's thumbnail shows the old map now; it is drawn again when asked
    // for. Its row shows the new size and date whichever window saved.
    if (DocumentServices *services = this->services()) {
        services->deleteThumbnail(DocumentURLCacheItem::hashForId(id()));
        services->urlCache()->fileWritten(id());
    }
    return true;
}

bool DocumentsStorage::commitMindMapAs(MindMap *mindMap, MapSlides *slides, const QString &path,
                                       QuorvixError *error) {
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const auto sameFile = [](const QString &one, const QString &other) {
        const QString canonical = QFileInfo(one).canonicalFilePath();
        return one == other || (!canonical.isEmpty() && canonical == QFileInfo(other).canonicalFilePath());
    };
    if (sameFile(filePath(), target))
        return commitMindMap(mindMap, slides, error);
    // Two editors writing one file would each reload what the other saved.
    auto *documents = dynamic_cast<DocumentsProvider *>(provider());
    const QList<std::shared_ptr<DocumentsStorage>> open =
        documents ? documents->documentStorages() : QList<std::shared_ptr<DocumentsStorage>>();
    for (const std::shared_ptr<DocumentsStorage> &other : open) {
        if (other.get() != this && other->isOpen() && sameFile(other->filePath(), target)) {
            setLocalizedError(error, FilesErrorWriteFailed, "gdrive_file_save_error", QString(),
                              localizedString(QStringLiteral("files_save_as_open_elsewhere"))
                                  .arg(QFileInfo(target).fileName()));
            return false;
        }
    }
    const QByteArray container = workingFolder().commitMindMap(mindMap, slides, error);
    if (container.isEmpty())
        return false;
    const QUrl to = QUrl::fromLocalFile(target);
    FileStamp written;
    if (!ExternalDocument(container).saveToURL(to, error, &written))
        return false;
    // Only this storage moves: another editor of the old file stays with it.
    DocumentServices *services = this->services();
    if (services)
        services->urlCache()->update(target, to);
    fileMovedFromURL(securityScopedURL(), to);
    m_fileStamp = written;
    m_timeStamp = DocumentURLCache::modificationDate(target);
    if (services) {
        services->deleteThumbnail(DocumentURLCacheItem::hashForId(target));
        services->urlCache()->fileWritten(target);
    }
    return true;
}

void DocumentsStorage::documentSaved(const QString &mindMapId) {
    if (mindMapId != id())
        return;
    if (!m_isSaving) {
        // Another editor of the same file wrote it. This one still holds the
        // version it read and takes the new one in as any outside change, so
        // that a later save of its own never puts the older version back.
        runLater([this] { detectExternalChanges(); });
        return;
    }
    m_isSaving = false;
    m_timeStamp = DocumentURLCache::modificationDate(filePath());
    m_fileStamp = fileStampOfPath(filePath());
}

void DocumentsStorage::fileMovedFromURL(const QUrl &from, const QUrl &to) {
    if (securityScopedURL() != from)
        return;
    const bool watched = !m_watchedPath.isEmpty();
    watchFile(false);
    m_securityScopedURL = to;
    changeId(to.toLocalFile());
    if (watched)
        watchFile(true);
}

namespace {

// The copies beside one file are numbered below this.
constexpr qint64 ConflictCopyNumbers = 1000;
// The longest file name, in bytes, of the file systems maps are kept on.
constexpr qsizetype MaxFileNameBytes = 255;

// The file's base name, shortened by whole characters from its end until its
// conflict copy's name, numbered, still fits the file system.
QString conflictCopyStem(const QString &base, const QString &extension) {
    const QString numberedRest = CloudSyncDecision::conflictCopyTitle(QString()) + QStringLiteral(" (") +
                                 QString::number(ConflictCopyNumbers - 1) + QLatin1Char(')') + extension;
    const auto fits = [&](qsizetype end) {
        return QFile::encodeName(base.left(end) + numberedRest).size() <= MaxFileNameBytes;
    };
    qsizetype end = base.size();
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, base);
    characters.toEnd();
    while (end > 0 && !fits(end))
        end = std::max<qsizetype>(characters.toPreviousBoundary(), 0);
    return CloudSyncDecision::conflictCopyTitle(base.left(end));
}

} // namespace

QString DocumentsStorage::saveConflictCopy(const QByteArray &container, QuorvixError *error) {
    const QFileInfo file(filePath());
    const QDir folder = file.absoluteDir();
    const auto [base, extension] = CloudSyncDecision::splitExtension(file.fileName());
    // A name near the file system's limit has no room for the copy's words: its
    // copy is named after the part that leaves room for them.
    const NumberedNames names{conflictCopyStem(base, extension), extension, true, ConflictCopyNumbers};
    const QString wanted = names.stem + extension;
    // A name taken between the choice and the write is passed over.
    for (;;) {
        const QString name = firstFreeName(
            wanted, names, [&](const QString &candidate) { return storePathIsTaken(folder.filePath(candidate)); });
        // Every name taken or beyond examination: no copy, and the save fails saying so.
        if (name.isNull()) {
            setLocalizedError(error, FilesErrorWriteFailed, "gdrive_file_save_error", QString(),
                              localizedString(QStringLiteral("files_conflict_copy_no_name")));
            return QString();
        }
        const QString path = folder.filePath(name);
        switch (createNewStoreFile(path, container, QDateTime(), error)) {
        case NewStoreFileResult::Created:
            return path;
        case NewStoreFileResult::Exists:
            continue;
        case NewStoreFileResult::Failed:
            return QString();
        }
    }
}

void DocumentsStorage::reportConflictCopy(const QString &copyPath) {
    if (DocumentServices *services = this->services())
        services->openURL(QUrl::fromLocalFile(copyPath));
    announceConflictCopy("files_conflict_copy_message", QFileInfo(filePath()).fileName(),
                         QFileInfo(copyPath).fileName());
}

} // namespace quorvix
