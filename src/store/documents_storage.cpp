#include "store/documents_storage.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

#include "store/storage_working_folder.h"
#include "store/document_services.h"
#include "store/document_url_cache.h"
#include "store/document_url_cache_item.h"
#include "store/documents_provider.h"
#include "store/external_document.h"
#include "store/external_provider.h"

namespace quorvix {

DocumentsStorage::DocumentsStorage(MindMapProvider *provider, const QString &mindMapId,
                                   const QString &cacheDirectory)
    : MindMapStorage(provider, mindMapId), m_cache(std::make_unique<StorageWorkingFolder>(cacheDirectory)),
      m_cacheDirectory(cacheDirectory) {}

DocumentsStorage::~DocumentsStorage() = default;

DocumentServices *DocumentsStorage::services() const {
    auto *documents = dynamic_cast<DocumentsProvider *>(provider());
    return documents ? documents->services() : nullptr;
}

std::shared_ptr<CustomImageStore> DocumentsStorage::imageStore() const {
    return m_cache->imageStore();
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

QString DocumentsStorage::cacheMindMapFileName() const {
    return m_cache->mindMapFileName();
}

QUrl DocumentsStorage::mindMapFileUrl() const {
    return m_cache->mindMapFileUrl();
}

QString DocumentsStorage::cacheSlidesFileName() const {
    return m_cache->slidesFileName();
}

QUrl DocumentsStorage::getSlidesFileUrl() const {
    return m_cache->slidesFileUrl();
}

void DocumentsStorage::detectExternalChanges() {
    if (!isOpen() || m_timeStamp.isNull() || m_isSaving)
        return;
    const Timestamp date = DocumentURLCache::modificationDate(securityScopedURL().toLocalFile());
    if (date.isNull())
        return;
    if (std::fabs(date.secondsSinceReferenceDate() - m_timeStamp.secondsSinceReferenceDate()) >= 0.001)
        externallyChanged();
}

QByteArray DocumentsStorage::readSourceData() const {
    return ExternalDocument::readSourceData(securityScopedURL());
}

void DocumentsStorage::open() {
    const QByteArray data = readSourceData();
    if (data.isEmpty() || !m_cache->open(data))
        return;
    m_timeStamp = DocumentURLCache::modificationDate(securityScopedURL().toLocalFile());
    MindMapStorage::open();
}

void DocumentsStorage::reopen() {
    if (isOpen())
        open();
}

void DocumentsStorage::close() {
    const bool wasOpen = isOpen();
    MindMapStorage::close();
    if (wasOpen && ExternalProvider::isWorkingFolderPath(m_cacheDirectory))
        QDir(m_cacheDirectory).removeRecursively();
}

bool DocumentsStorage::commitMindMap(MindMap *mindMap, MapSlides *slides, QuorvixError *error) {
    const QByteArray container = m_cache->commitMindMap(mindMap, slides, error);
    if (container.isEmpty())
        return false;
    const QUrl url = securityScopedURL();
    if (url.isEmpty() || !url.isLocalFile()) {
        setLocalizedError(error, FilesErrorWriteFailed, "gdrive_file_save_error");
        return false;
    }
    // The save is done before the editor hears the answer: a failure keeps the
    // old file and is reported as a failed save.
    m_isSaving = true;
    const bool saved = ExternalDocument(container).saveToURL(url, error);
    if (auto *documents = dynamic_cast<DocumentsProvider *>(provider()))
        documents->documentSaved(id());
    else
        documentSaved(id());
    if (!saved)
        return false;
    // The list's thumbnail shows the old map now; it is drawn again when asked for.
    if (DocumentServices *services = this->services())
        services->deleteThumbnail(DocumentURLCacheItem::hashForId(id()));
    return true;
}

void DocumentsStorage::documentSaved(const QString &mindMapId) {
    if (mindMapId != id())
        return;
    m_isSaving = false;
    m_timeStamp = DocumentURLCache::modificationDate(securityScopedURL().toLocalFile());
}

void DocumentsStorage::fileMovedFromURL(const QUrl &from, const QUrl &to) {
    if (securityScopedURL() != from)
        return;
    m_securityScopedURL = to;
    changeId(to.toLocalFile());
}

} // namespace quorvix
