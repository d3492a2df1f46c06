#include "clouds/webdav/webdav_cache_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

#include "base/data_helpers.h"
#include "clouds/webdav/webdav_cache_path_codec.h"
#include "clouds/webdav/webdav_file_info_cache.h"
#include "clouds/webdav/webdav_provider.h"
#include "store/editor_interface.h"
#include "store/editor_interfaces.h"
#include "store/mind_map_storage.h"

namespace quorvix {

bool WebDAVFileTime::operator<(const WebDAVFileTime &other) const {
    if (access != other.access)
        return access < other.access;
    return fileId < other.fileId;
}

WebDAVCacheManager::WebDAVCacheManager(WebDAVFileInfoCache *fileInfo, WebDAVProvider *provider)
    : m_fileInfo(fileInfo), m_provider(provider) {}

void WebDAVCacheManager::cleanup() {
    m_editorStorageIds.clear();
    m_recentFiles.clear();
}

QString WebDAVCacheManager::fileIdForCacheFilePath(const QString &path) const {
    if (path.isEmpty())
        return QStringLiteral("/");
    const QString root = m_provider->rootDirectory();
    if (root.isEmpty() || !path.startsWith(root))
        return path;
    // The part from the root's trailing "/" on.
    const QString relative = path.mid(root.endsWith(QLatin1Char('/')) ? root.size() - 1 : root.size());
    if (relative.isEmpty() || relative == QLatin1String("/"))
        return QStringLiteral("/");
    return decodeWebDAVCachePath(relative);
}

quint64 WebDAVCacheManager::budgetForVolumeSize(qint64 totalBytes) {
    if (totalBytes < 15)
        return 0;
    return std::min<quint64>(quint64(totalBytes) / 15, MaxBudgetBytes);
}

quint64 WebDAVCacheManager::budget() const {
    if (m_volumeSizeOverride)
        return budgetForVolumeSize(*m_volumeSizeOverride);
    const QStorageInfo volume(m_provider->rootDirectory());
    if (!volume.isValid() || volume.bytesTotal() <= 0)
        return MaxBudgetBytes;
    return budgetForVolumeSize(volume.bytesTotal());
}

bool WebDAVCacheManager::isOpenInEditor(const QString &fileId) const {
    // The cache gives decomposed names; editors hold them as they were opened.
    const QString composed = WebDAVFileInfoCache::normalizeKey(fileId);
    return std::any_of(m_editorStorageIds.cbegin(), m_editorStorageIds.cend(),
                       [&](const QString &id) { return id == fileId || id == composed; });
}

void WebDAVCacheManager::cleanupCache() {
    cleanup();
    for (EditorInterface *editor : EditorInterfaces::getEditorInterfaces()) {
        MindMapStorage *storage = editor->currentStorage();
        if (storage && storage->provider() == m_provider)
            m_editorStorageIds << WebDAVFileInfoCache::normalizeKey(storage->id());
    }
    m_modifiedFileSize = 0;
    m_recentFileSize = 0;
    m_fileInfo->beginUpdate();
    m_fileInfo->unmarkAll();
    const QString root = m_provider->rootDirectory();
    if (!root.isEmpty())
        collectFilesInDirectory(root, true);
    processFiles();
    removeStrayCacheItems();
    m_fileInfo->endUpdate();
    cleanup();
}

void WebDAVCacheManager::collectFilesInDirectory(const QString &directory, bool isRoot) {
    QDir dir(directory);
    if (!dir.exists() || !QFileInfo(directory).isReadable())
        return;
    // Hidden entries are not listed: never deleted, never counted.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::NoSort);
    if (entries.isEmpty()) {
        if (!isRoot) {
            const QString folderId = fileIdForCacheFilePath(directory);
            if (!folderId.isNull())
                m_fileInfo->directoryDeleted(folderId);
            // Only an empty folder goes: one holding hidden entries stays.
            dir.rmdir(directory);
        }
        return;
    }
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        if (entry.isDir()) {
            collectFilesInDirectory(path, false);
            continue;
        }
        const QString fileId = fileIdForCacheFilePath(path);
        const WebDAVFileInfoItemPtr record = fileId.isNull() ? nullptr : m_fileInfo->get(fileId);
        if (!record) {
            QFile::remove(path);
            continue;
        }
        record->setMarked(true);
        const QDateTime modified = entry.lastModified().toUTC();
        const quint64 size = quint64(entry.size());
        bool keep = isOpenInEditor(fileId) || record->isNew() || record->offlineAvailable();
        if (!keep) {
            const QString md5 = md5HexStringOfFile(path);
            keep = !md5.isEmpty() && md5.compare(record->md5Checksum(), Qt::CaseInsensitive) != 0;
        }
        if (keep) {
            m_modifiedFileSize += size;
            continue;
        }
        const QDateTime lastAccessed = record->lastAccessed();
        const QDateTime access = lastAccessed.isValid() && lastAccessed > modified ? lastAccessed : modified;
        m_recentFileSize += size;
        m_recentFiles.append({path, fileId, access, size});
    }
}

void WebDAVCacheManager::processFiles() {
    qint64 excess = qint64(m_modifiedFileSize + m_recentFileSize) - qint64(budget());
    if (excess <= 0)
        return;
    std::sort(m_recentFiles.begin(), m_recentFiles.end());
    for (const WebDAVFileTime &candidate : std::as_const(m_recentFiles)) {
        excess -= qint64(candidate.size);
        QFile::remove(candidate.cachePath);
        m_fileInfo->remove(candidate.fileId);
        if (excess <= 0)
            break;
    }
}

void WebDAVCacheManager::removeStrayCacheItems() {
    for (const QString &path : m_fileInfo->getUnmarkedItemPaths())
        m_fileInfo->remove(path);
}

} // namespace quorvix
