#include "store/external_mind_map_storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/atomic_file.h"
#include "store/cloud/cloud_service.h"
#include "store/cloud/cloud_services.h"
#include "store/external_provider.h"
#include "store/storage_working_folder.h"

namespace quorvix {

ExternalMindMapStorage::ExternalMindMapStorage(MindMapProvider *provider, const QString &fileId,
                                               const QString &fileName, const QString &cacheDirectory)
    : MindMapStorage(provider, fileId), m_cacheDirectory(cacheDirectory), m_fileName(fileName),
      m_cache(std::make_unique<StorageWorkingFolder>(cacheDirectory)) {}

ExternalMindMapStorage::~ExternalMindMapStorage() = default;

std::shared_ptr<CustomImageStore> ExternalMindMapStorage::imageStore() const {
    return m_cache->imageStore();
}

QString ExternalMindMapStorage::title() const {
    return QFileInfo(m_fileName).completeBaseName();
}

QString ExternalMindMapStorage::cacheMindMapFileName() const {
    return m_cache->mindMapFileName();
}

QUrl ExternalMindMapStorage::mindMapFileUrl() const {
    return m_cache->mindMapFileUrl();
}

QString ExternalMindMapStorage::cacheSlidesFileName() const {
    return m_cache->slidesFileName();
}

QUrl ExternalMindMapStorage::getSlidesFileUrl() const {
    return m_cache->slidesFileUrl();
}

void ExternalMindMapStorage::open() {
    QFile file(m_fileName);
    if (m_fileName.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    if (!m_cache->open(file.readAll()))
        return;
    MindMapStorage::open();
}

void ExternalMindMapStorage::reopen() {
    if (isOpen())
        open();
}

void ExternalMindMapStorage::close() {
    const bool wasOpen = isOpen();
    MindMapStorage::close();
    if (wasOpen && ExternalProvider::isWorkingFolderPath(m_cacheDirectory))
        QDir(m_cacheDirectory).removeRecursively();
}

bool ExternalMindMapStorage::commitMindMap(MindMap *mindMap, MapSlides *slides, QuorvixError *error) {
    const QByteArray container = m_cache->commitMindMap(mindMap, slides, error);
    if (container.isEmpty())
        return false;
    // The new container replaces the cached file in one rename, so the file
    // is always either the old map or the new one.
    QString reason;
    if (m_fileName.isEmpty() || !writeFileAtomically(m_fileName, container, &reason)) {
        setLocalizedError(error, CachedFileErrorPackFailed, "cached_file_pack_failed",
                          QFileInfo(m_fileName).fileName(), reason);
        return false;
    }
    // A cloud's copy now holds changes its server has not seen yet.
    if (CloudService *service = CloudServices::instance().serviceOfProvider(provider()))
        service->mapSavedLocally(id());
    mindMapCommitted();
    return true;
}

QByteArray ExternalMindMapStorage::getMindMapExportData() const {
    QFile file(m_fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void ExternalMindMapStorage::fileExternallyChanged(const QString &path) {
    if (!path.isEmpty() && QString::compare(path, m_fileName, Qt::CaseInsensitive) == 0)
        externallyChanged();
}

} // namespace quorvix
