#include "clouds/kit/cloud_cache_sweep.h"

#include "store/cloud/cloud_local_copies.h"
#include "store/editor_interface.h"
#include "store/editor_interfaces.h"
#include "store/mind_map_storage.h"

namespace quorvix {

qint64 cloudCacheBudget(qint64 volumeSize, qint64 maximum) {
    if (volumeSize < 0)
        return maximum;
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
    return keepUnrecordedCopyInLocalStore(provider, copyPath, name) && QFile::remove(copyPath);
}

} // namespace quorvix
