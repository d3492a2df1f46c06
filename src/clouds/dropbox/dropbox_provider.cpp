/*
 * Translates Dropbox paths, which serve as storage ids, into files of the local cache folder, and
 * keeps the service's file index in step with maps made here. createNewFile and buildSearchCache
 * both go through cacheFilePathForFileId, so a copy is dated and searched under the same local
 * name. A new map is written, recorded, announced and then uploaded, in that order.
 */
#include "clouds/dropbox/dropbox_provider.h"

#include <QFileInfo>

#include "clouds/dropbox/dropbox.h"
#include "clouds/dropbox/dropbox_file_info_cache.h"
#include "clouds/dropbox/dropbox_paths.h"
#include "platform/string_table.h"

namespace quorvix {

DropboxProvider::DropboxProvider(Dropbox *service, const QString &rootDirectory)
    : CloudPathProvider(service, ProviderType::Dropbox, rootDirectory,
                    {QStringLiteral("provider_dropbox_title"), QStringLiteral("ic8_48_dropbox"),
                     QStringLiteral("ic8_96_dropbox")}) {}

bool DropboxProvider::isSafeServicePath(const QString &path) {
    QString text = path;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!text.startsWith(QLatin1Char('/')) || text.contains(QChar(0)))
        return false;
    // The root has to be accepted before the split: the text after its "/" is empty and splits
    // into one empty part, which the loop refuses. For the same reason "/a//b" and "/a/" are
    // refused.
    if (text == QLatin1String("/"))
        return true;
    const QStringList parts = text.mid(1).split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

QString DropboxProvider::cacheFilePathForFileId(const QString &fileId) const {
    if (fileId.isEmpty() || fileId == QLatin1String("/"))
        return rootDirectory();
    // The base refuses what could lead outside the root and decomposes the rest.
    return ExternalProvider::cacheFilePathForFileId(fileId.toLower());
}

bool DropboxProvider::isValidMapId(const QString &storageId) const {
    return !storageId.isNull() && m_service->isAuthorized() && storageId.startsWith(QLatin1Char('/')) &&
           storageId.endsWith(QLatin1String(".qvrx"));
}

bool DropboxProvider::fileRenamedFrom(const QString &oldPath, const QString &newPath) {
    bool open = false;
    // The old path is looked for before followIdChange runs, while an open storage still carries
    // it as its id.
    for (const auto &storage : externalStorages())
        open = open || (std::dynamic_pointer_cast<DropboxStorage>(storage) &&
                        storage->id().compare(oldPath, Qt::CaseInsensitive) == 0);
    followIdChange(oldPath, newPath);
    return open;
}

QString DropboxProvider::parentFolderOf(const QString &path) const {
    return dropboxParentFolder(path);
}

QString DropboxProvider::createNewFile(const QString &fileName, const QString &folder,
                                       const QByteArray &data) {
    if (data.isEmpty())
        return QString();
    const QString dbFolder = folder.isEmpty() ? QStringLiteral("/") : folder;
    const QString newPath = writeNewFile(dbFolder, m_service->getUniqueFileName(fileName, dbFolder), data);
    if (newPath.isNull())
        return QString();
    // The date is read after the write, so the record describes the copy that now lies in the
    // cache.
    DropboxFileInfoCache *fileInfo = m_service->fileInfo();
    fileInfo->update(newPath, dropboxFileTimestamp(cacheFilePathForFileId(newPath)),
                     DropboxFileInfoItem::makeNewFileRev());
    // The record that the map exists here goes to the disk at once, not with
    // the index's next write: the cache sweep treats a copy without a record
    // as a stray.
    fileInfo->flush();
    m_service->dispatchDirectoryChanged(dbFolder);
    startUploadForFileId(newPath);
    return newPath;
}

std::shared_ptr<MindMapSearchCache> DropboxProvider::buildSearchCache() {
    QList<SearchEntry> maps;
    for (const DropboxFileInfoItemPtr &item : m_service->fileInfo()->itemsList()) {
        const QString cachePath = cacheFilePathForFileId(item->path());
        // The suffix is taken from the cache path, which is lower-cased, so "/Work/Plan.QVRX"
        // counts as a map too. An item without a cache path has no suffix and drops out. The title
        // is the part after the last "/".
        if (QFileInfo(cachePath).suffix() == QLatin1String("qvrx"))
            maps.append({item->path(), item->path().section(QLatin1Char('/'), -1), cachePath});
    }
    return refreshSearchCache(maps);
}

} // namespace quorvix
