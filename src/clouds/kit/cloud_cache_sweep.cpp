/*
 * Implements the file system and editor steps that the cache sweep templates build on. A folder is
 * listed first, and its sorted entries decide what the sweep descends into, keeps or removes. The
 * budget and the ids of open maps then limit which copies may be evicted.
 */
#include "clouds/kit/cloud_cache_sweep.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "store/cloud/cloud_local_copies.h"
#include "store/editor_interface.h"
#include "store/editor_interfaces.h"
#include "store/mind_map_storage.h"

namespace quorvix {

// An unreadable folder must differ from an empty one, because sweepCacheTree removes empty folders
// below the root.
std::optional<CloudCacheFolderEntries> listCloudCacheFolder(const QString &folder) {
    const QByteArray native = QFile::encodeName(folder);
    DIR *dir = ::opendir(native.constData());
    if (!dir)
        return std::nullopt;
    CloudCacheFolderEntries listing;
    const int fd = ::dirfd(dir);
    while (const dirent *item = ::readdir(dir)) {
        const char *name = item->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        const bool hidden = name[0] == '.';
        struct stat info;
        // Looking the name up relative to the open folder avoids building a path, and the flag
        // describes a link itself, not its target.
        const bool read = ::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0;
        if (!read || (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode))) {
            // A hidden link or unreadable entry stays unnoticed, as hidden entries always did.
            if (!hidden)
                listing.othersSeen = true;
            continue;
        }
        (hidden ? listing.hidden : listing.entries)
            .append({QFile::decodeName(name), S_ISDIR(info.st_mode), qint64(info.st_size),
                     qint64(info.st_mtim.tv_sec), qint64(info.st_mtim.tv_nsec)});
    }
    ::closedir(dir);
    return listing;
}

void removeCloudCacheFolder(const QString &folder, const QString &root) {
    // An empty path would make QDir mean the working directory, so it is refused before the
    // recursive removal.
    if (!folder.isEmpty() && QDir(folder) != QDir(root) && !QFileInfo(folder).isSymLink())
        QDir(folder).removeRecursively();
}

qint64 cloudCacheBudget(qint64 volumeSize, qint64 maximum) {
    if (volumeSize < 0)
        return maximum;
    // With a maximum of 600, a volume of 15000 gives 1000 and is capped to 600, while 3000 gives
    // 200. A size of 0 gives a budget of 0.
    return std::min(volumeSize / 15, maximum);
}

QSet<QString> cloudEditorStorageIds(const MindMapProvider *provider,
                                    QString (*normalize)(const QString &id)) {
    QSet<QString> ids;
    for (EditorInterface *editor : EditorInterfaces::getEditorInterfaces()) {
        const MindMapStorage *storage = editor->currentStorage();
        if (storage && storage->provider() == provider)
            ids.insert(normalize ? normalize(storage->id()) : storage->id());
    }
    return ids;
}

bool removeUnrecordedCloudCopy(const MindMapProvider *provider, const QString &copyPath,
                               const QString &name) {
    // The file is removed only after the local store step succeeds; false can also mean that the
    // removal itself failed.
    return keepUnrecordedCopyInLocalStore(provider, copyPath, name) && QFile::remove(copyPath);
}

} // namespace quorvix
