#include "clouds/dropbox/dropbox_provider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/date_helpers.h"
#include "base/file_helpers.h"
#include "base/string_helpers.h"
#include "clouds/dropbox/dropbox.h"
#include "clouds/dropbox/dropbox_file_info_cache.h"
#include "clouds/dropbox/dropbox_paths.h"
#include "model/feedback_center.h"
#include "platform/atomic_file.h"
#include "platform/resource_images.h"
#include "platform/string_table.h"
#include "store/app_paths.h"
#include "store/cloud/cloud_local_copies.h"
#include "store/mind_map_search_cache.h"
#include "store/mind_map_search_info.h"
#include "store/object_format.h"

namespace quorvix {

DropboxProvider::DropboxProvider(Dropbox *service, const QString &rootDirectory)
    : ExternalProvider(ProviderType::Dropbox, rootDirectory), m_service(service) {}

DropboxProvider::~DropboxProvider() = default;

QString DropboxProvider::assureDropboxCacheRootDirectory(const AppPaths &paths) {
    const QString root = paths.quorvixStoreSubDirPath(QStringLiteral("dropbox-cache"));
    if (root.isEmpty() || !QDir().mkpath(root))
        return QString();
    return root;
}

bool DropboxProvider::isSafeServicePath(const QString &path) {
    QString text = path;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!text.startsWith(QLatin1Char('/')) || text.contains(QChar(0)))
        return false;
    if (text == QLatin1String("/"))
        return true;
    const QStringList parts = text.mid(1).split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

QString DropboxProvider::title() const {
    return localizedString(QStringLiteral("provider_dropbox_title"));
}

QImage DropboxProvider::iconImage() const {
    static const QImage icon = ResourceImages::imageNamed(QStringLiteral("ic8_48_dropbox"), QSize(16, 16));
    return icon;
}

QImage DropboxProvider::largeIcon() const {
    static const QImage icon = ResourceImages::imageNamed(QStringLiteral("ic8_96_dropbox"), QSize(128, 128));
    return icon;
}

void DropboxProvider::connectToCloud(QObject *presenter) {
    m_service->authorize(presenter);
}

void DropboxProvider::disconnectFromCloud(QObject *presenter) {
    (void)presenter;
    m_service->deauthorize(m_service->confirmationHandler());
}

void DropboxProvider::enabledChanged() {
    if (enabled() && !rootDirectory().isEmpty())
        QDir().mkpath(rootDirectory());
    ExternalProvider::enabledChanged();
}

bool DropboxProvider::isInitialized() const {
    return m_service->isInitialized();
}

QString DropboxProvider::cacheFilePathForFileId(const QString &fileId) const {
    if (fileId.isEmpty() || fileId == QLatin1String("/"))
        return rootDirectory();
    // The base refuses what could lead outside the root and decomposes the rest.
    return ExternalProvider::cacheFilePathForFileId(fileId.toLower());
}

void DropboxProvider::asyncOpenStorage(const QString &storageId, const OpenInfo &info,
                                       const QString &editorId) {
    m_service->openMindMap(storageId, info, editorId);
}

void DropboxProvider::openCloudLink(const QString &path) {
    m_service->openCloudLink(path);
}

bool DropboxProvider::isValidMapId(const QString &storageId) const {
    return !storageId.isNull() && m_service->isAuthorized() && storageId.startsWith(QLatin1Char('/')) &&
           storageId.endsWith(QLatin1String(".qvrx"));
}

bool DropboxProvider::fileRenamedFrom(const QString &oldPath, const QString &newPath) {
    bool open = false;
    for (const auto &storage : externalStorages()) {
        if (auto dropbox = std::dynamic_pointer_cast<DropboxStorage>(storage)) {
            open = open || dropbox->id().compare(oldPath, Qt::CaseInsensitive) == 0;
            dropbox->fileRenamedFrom(oldPath, newPath);
        }
    }
    return open;
}

void DropboxProvider::directoryRenamedFrom(const QString &oldPath, const QString &newPath) {
    for (const auto &storage : externalStorages()) {
        if (auto dropbox = std::dynamic_pointer_cast<DropboxStorage>(storage))
            dropbox->directoryRenamedFrom(oldPath, newPath);
    }
}

MindMapStoragePtr DropboxProvider::createStorage(const QString &storageId, bool updateLastAccessed) {
    if (storageId.isNull())
        return nullptr;
    const QString cachePath = cacheFilePathForFileId(storageId);
    if (cachePath.isEmpty() || !QFileInfo(cachePath).isFile())
        return nullptr;
    const QString workingFolder = createCacheDirectory();
    if (workingFolder.isEmpty())
        return nullptr;
    if (updateLastAccessed)
        m_service->fileInfo()->updateLastAccessed(storageId);
    return MindMapStorage::make<DropboxStorage>(this, storageId, cachePath, workingFolder);
}

QString DropboxProvider::createNewMindMapWithReference(MindMapStorage *reference, const QString &templateFile,
                                                       const QString &title) {
    QString folder;
    if (auto *dropbox = dynamic_cast<DropboxStorage *>(reference))
        folder = dropboxParentFolder(dropbox->id());
    return ExternalProvider::createNewMindMapInFolder(folder, templateFile, title);
}

QString DropboxProvider::createNewMindMapInFolder(const QString &folderId, const QString &title,
                                                  const QByteArray &data) {
    QString name = stringWithSaneFileNameLength(stringByRemovingInvalidFileNameCharsAllowSpaces(title, true));
    if (name.trimmed().isEmpty())
        name = localizedString(QStringLiteral("mindmap_default_mind_map_name"));
    return createNewFile(name + QStringLiteral(".qvrx"), folderId, data);
}

QString DropboxProvider::createNewFile(const QString &fileName, const QString &folder,
                                       const QByteArray &data) {
    if (data.isEmpty())
        return QString();
    const QString dbFolder = folder.isEmpty() ? QStringLiteral("/") : folder;
    const QString uniqueName = m_service->getUniqueFileName(fileName, dbFolder);
    const QString newPath = dropboxJoinPath(dbFolder, uniqueName);
    const QString cachePath = cacheFilePathForFileId(newPath);
    bool written = false;
    if (!cachePath.isEmpty() && QDir().mkpath(QFileInfo(cachePath).absolutePath())) {
        written = writeFileAtomically(cachePath, data);
    }
    DropboxFileInfoCache *fileInfo = m_service->fileInfo();
    if (!written) {
        fileInfo->remove(newPath);
        FeedbackCenter::feedbackCenter().showEditorNotification(
            localizedString(QStringLiteral("gdrive_file_save_error")), uniqueName, FeedbackStateError);
        return QString();
    }
    fileInfo->update(newPath, dropboxFileTimestamp(cachePath), DropboxFileInfoItem::makeNewFileRev());
    // The record that the map exists here goes to the disk at once, not with
    // the index's next write: the cache sweep treats a copy without a record
    // as a stray.
    fileInfo->flush();
    m_service->dispatchDirectoryChanged(dbFolder);
    startUploadForFileId(newPath);
    return newPath;
}

bool DropboxProvider::keepUnrecordedCopy(const QString &dbPath) {
    const QString name = dbPath.section(QLatin1Char('/'), -1);
    return keepCachedMapInLocalStore(
        this, cacheFilePathForFileId(dbPath), QFileInfo(name).suffix(),
        stringWithObjectFormat(localizedString(QStringLiteral("cloud_map_kept_in_local_store_fmt")), {name}));
}

void DropboxProvider::duplicateMindMap(MindMapStorage *storage, const QString &editorId) {
    if (storage && storage->provider() == this)
        m_service->duplicateFile(storage->id(), editorId);
}

void DropboxProvider::startUploadForFileId(const QString &path) {
    if (!m_service->networkAvailable()) {
        FeedbackCenter::feedbackCenter().showEditorNotification(
            stringWithObjectFormat(localizedString(QStringLiteral("title_file_has_been_created_fmt")),
                                   {path.section(QLatin1Char('/'), -1)}),
            localizedString(QStringLiteral("message_file_will_be_uploaded")), FeedbackStateInfo);
        return;
    }
    m_service->highPrioritySynchronizeFile(path);
}

QString DropboxProvider::uploadMediaFromPath(const QString &localPath, const QString &targetName,
                                             MindMapStorage *reference) {
    if (!m_service->isInitialized())
        return QString();
    QString folder;
    if (auto *dropbox = dynamic_cast<DropboxStorage *>(reference))
        folder = dropboxParentFolder(dropbox->id());
    if (folder.isEmpty())
        folder = QStringLiteral("/Quorvix");
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return createNewFile(targetName, folder, file.readAll());
}

QString DropboxProvider::performCopyToCloud(const QString &folderId, const QString &title,
                                            const QByteArray &data) {
    const QString path = createNewMindMapInFolder(folderId, title, data);
    if (!path.isNull())
        FeedbackCenter::feedbackCenter().addItemWithTitle(getCopyToCloudFeedbackString(), path,
                                                          FeedbackStateInfo, iconImage());
    return path;
}

void DropboxProvider::getImageFromLink(const QString &link, const ImageAvailable &onAvailable) {
    m_service->getImageFromLink(link, onAvailable);
}

std::shared_ptr<MindMapSearchCache> DropboxProvider::buildSearchCache() {
    if (!m_searchCache)
        m_searchCache = std::make_shared<MindMapSearchCache>(this);
    MindMapSearchCache fresh(this);
    for (const DropboxFileInfoItemPtr &item : m_service->fileInfo()->itemsList()) {
        const QString cachePath = cacheFilePathForFileId(item->path());
        if (QFileInfo(cachePath).suffix() != QLatin1String("qvrx"))
            continue;
        const QDateTime date = getDateOfItemAtPath(cachePath);
        m_searchCache->carryInto(fresh, item->path(), item->path().section(QLatin1Char('/'), -1), date);
    }
    m_searchCache->replaceItems(&fresh);
    return m_searchCache;
}

// ---- DropboxStorage ----

DropboxProvider *DropboxStorage::dropboxProvider() const {
    return dynamic_cast<DropboxProvider *>(provider());
}

QString DropboxStorage::title() const {
    return QFileInfo(id().section(QLatin1Char('/'), -1)).completeBaseName();
}

void DropboxStorage::mindMapCommitted() {
    if (DropboxProvider *provider = dropboxProvider()) {
        const DropboxFileInfoItemPtr item = provider->service()->fileInfo()->get(id());
        provider->service()->storageCommitted(id(), item && item->isNew(),
                                              DropboxFileInfoCache::thumbnailHashForPath(id()));
    }
}

void DropboxStorage::fileRenamedFrom(const QString &oldPath, const QString &newPath) {
    DropboxProvider *provider = dropboxProvider();
    if (!provider || id().compare(oldPath, Qt::CaseInsensitive) != 0)
        return;
    const QString cachePath = provider->cacheFilePathForFileId(newPath);
    if (cachePath.isEmpty())
        return;
    setSourceFile(cachePath);
    changeId(newPath);
}

void DropboxStorage::directoryRenamedFrom(const QString &oldPath, const QString &newPath) {
    DropboxProvider *provider = dropboxProvider();
    if (!provider)
        return;
    const auto withSlash = [](const QString &folder) {
        if (folder.isEmpty())
            return QStringLiteral("/");
        return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    };
    const QString oldPrefix = withSlash(oldPath);
    if (!id().startsWith(oldPrefix, Qt::CaseInsensitive) || id().size() <= oldPrefix.size())
        return;
    const QString newId = withSlash(newPath) + id().mid(oldPrefix.size());
    const QString cachePath = provider->cacheFilePathForFileId(newId);
    if (cachePath.isEmpty())
        return;
    setSourceFile(cachePath);
    changeId(newId);
}

} // namespace quorvix
