/*
 * Opens a map from a file in a given folder, relying on the external provider for paths and the
 * working folder.
 */
#include "store/temporary_provider.h"

#include <QFileInfo>

#include "store/external_mind_map_storage.h"

namespace quorvix {

TemporaryProvider::TemporaryProvider(const QString &directory)
    : ExternalProvider(ProviderType::Temporary, directory) {}

MindMapStoragePtr TemporaryProvider::createStorage(const QString &fileId) {
    if (fileId.isNull())
        return nullptr;
    const QString path = cacheFilePathForFileId(fileId);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return nullptr;
    // Asked for only once the file is known to exist, so an unknown id never gets this far.
    const QString folder = createCacheDirectory();
    if (folder.isEmpty())
        return nullptr;
    return MindMapStorage::make<ExternalMindMapStorage>(this, fileId, path, folder);
}

} // namespace quorvix
