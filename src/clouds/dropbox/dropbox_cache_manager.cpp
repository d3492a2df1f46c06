#include "clouds/dropbox/dropbox_cache_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>

#include "clouds/dropbox/dropbox_file_info_cache.h"
#include "clouds/dropbox/dropbox_paths.h"
#include "clouds/dropbox/dropbox_provider.h"
#include "clouds/kit/cloud_cache_sweep.h"

namespace quorvix {

DropboxCacheManager::DropboxCacheManager(DropboxFileInfoCache *fileInfo, DropboxProvider *provider)
    : CloudCacheManagerBase(fileInfo, provider) {}

qint64 DropboxCacheManager::budgetForVolumeSize(qint64 volumeSize) {
    return cloudCacheBudget(volumeSize, MaximumBudget);
}

QString DropboxCacheManager::dbKeyPathForCacheFilePath(const QString &path) const {
    if (path.isEmpty())
        return QStringLiteral("/");
    QString root = m_provider ? m_provider->rootDirectory() : QString();
    if (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    if (!root.isEmpty() && path.startsWith(root + QLatin1Char('/'), Qt::CaseInsensitive))
        return path.mid(root.size());
    return path;
}

void DropboxCacheManager::cleanupCache() {
    m_root = m_provider ? m_provider->rootDirectory() : QString();
    if (m_root.endsWith(QLatin1Char('/')))
        m_root.chop(1);
    beginSweep(&DropboxFileInfoCache::normalizeKey);
    if (!m_root.isEmpty())
        collectFilesInDirectory(m_root, true);
    processFiles();
    removeStrayCacheItems();
    endSweep();
}

void DropboxCacheManager::collectFilesInDirectory(const QString &folder, bool isRoot) {
    // Read with lstat: a link is never followed, so nothing outside the cache is reached.
    const QByteArray encoded = QFile::encodeName(folder);
    DIR *dir = ::opendir(encoded.constData());
    if (!dir)
        return;
    QStringList folders;
    struct FileEntry {
        QString path;
        struct stat info;
    };
    QList<FileEntry> files;
    bool hasEntries = false;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.')
            continue; // hidden files, "." and ".."
        hasEntries = true;
        const QByteArray child = encoded + '/' + name;
        struct stat info {};
        if (::lstat(child.constData(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
            folders << QFile::decodeName(child);
        else if (S_ISREG(info.st_mode))
            files.append({QFile::decodeName(child), info});
        // Links and anything else stay as they are.
    }
    ::closedir(dir);
    if (!hasEntries) {
        if (!isRoot) {
            m_fileInfo->directoryDeleted(dbKeyPathForCacheFilePath(folder));
            QDir().rmdir(folder);
        }
        return;
    }
    for (const QString &sub : std::as_const(folders))
        collectFilesInDirectory(sub, false);
    for (const FileEntry &file : std::as_const(files)) {
        const QString key = dbKeyPathForCacheFilePath(file.path);
        const DropboxFileInfoItemPtr record = m_fileInfo->get(key);
        if (!record) {
            // A map with no record never reached the service (the program
            // stopped before its record was written): it goes to the local store.
            removeUnrecordedCloudCopy(m_provider, file.path, key.section(QLatin1Char('/'), -1));
            continue;
        }
        record->setMarked(true);
        const qint64 size = qint64(file.info.st_size);
        const Timestamp date = Timestamp::fromSecondsSinceReferenceDate(
            double(file.info.st_mtim.tv_sec) + double(file.info.st_mtim.tv_nsec) / 1e9 -
            Timestamp::referenceMSecsSinceEpoch / 1000.0);
        if (isOpenInEditor(DropboxFileInfoCache::normalizeKey(key)) || record->isNew() ||
            record->offlineAvailable() || !isPracticallyEqualTimestamp(record->localModified(), date)) {
            // Open, never uploaded, wanted offline, or changed here: it stays.
            copyStays(size);
            continue;
        }
        Timestamp access = date;
        const Timestamp lastAccessed = record->lastAccessed();
        if (!lastAccessed.isNull() &&
            lastAccessed.secondsSinceReferenceDate() > date.secondsSinceReferenceDate())
            access = lastAccessed;
        copyMayGo({file.path, key, access, size});
    }
}

void DropboxCacheManager::processFiles() {
    m_lastBudget = budgetForVolumeSize(volumeSizeOf(m_root));
    evictOverBudget(m_lastBudget);
}

} // namespace quorvix
