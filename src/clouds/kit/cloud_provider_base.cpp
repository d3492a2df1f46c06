/*
 * Connects the generic provider and storage interfaces to a cloud service: opening, linking,
 * duplicating and signing in are handed to the service, while storages are built over copies
 * already in the local cache. New maps and media all pass through createNewFile, with the target
 * folder taken from a reference storage or from the caller. When an id or folder changes, the open
 * storages are moved first and the service's record of unsent changes after them, so both go on
 * naming the same file. Storages reach their provider through a checked cast and do nothing
 * without it.
 */
#include "clouds/kit/cloud_provider_base.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/file_helpers.h"
#include "base/string_helpers.h"
#include "model/feedback_center.h"
#include "platform/atomic_file.h"
#include "platform/resource_images.h"
#include "platform/string_table.h"
#include "store/app_paths.h"
#include "store/mind_map_search_cache.h"
#include "store/object_format.h"

namespace quorvix {

CloudProviderBase::CloudProviderBase(CloudService *cloud, ProviderType type, const QString &rootDirectory,
                                     CloudProviderLook look)
    : ExternalProvider(type, rootDirectory), m_cloud(cloud), m_look(std::move(look)) {}

CloudProviderBase::~CloudProviderBase() = default;

// Makes the folder with its missing parents, or leaves it if it exists. A null result means there
// is no path or it could not be made.
QString CloudProviderBase::ensureStoreFolder(const AppPaths &paths, const QString &name) {
    const QString root = paths.quorvixStoreSubDirPath(name);
    if (root.isEmpty() || !QDir().mkpath(root))
        return QString();
    return root;
}

QString CloudProviderBase::title() const {
    return m_look.titleKey.isEmpty() ? ExternalProvider::title() : localizedString(m_look.titleKey);
}

namespace {

// The named picture at the size, read once into `kept`.
const QImage &keptProviderImage(QImage &kept, const QString &name, int size) {
    // Only a null image is loaded, so a picture that failed to load is tried again at the next
    // call. The size counts only for that load, which is why each size needs its own `kept`.
    if (kept.isNull())
        kept = ResourceImages::imageNamed(name, QSize(size, size));
    return kept;
}

} // namespace

QImage CloudProviderBase::iconImage() const {
    return m_look.smallIcon.isEmpty() ? ExternalProvider::iconImage()
                                      : keptProviderImage(m_icon, m_look.smallIcon, 16);
}

QImage CloudProviderBase::largeIcon() const {
    return m_look.largeIcon.isEmpty() ? ExternalProvider::largeIcon()
                                      : keptProviderImage(m_largeIcon, m_look.largeIcon, 128);
}

void CloudProviderBase::connectToCloud(QObject *presenter) {
    m_cloud->authorize(presenter);
}

void CloudProviderBase::enabledChanged() {
    // The folder is made before the base class handles the change, so it is there for whatever
    // that sets off.
    if (enabled() && !rootDirectory().isEmpty())
        QDir().mkpath(rootDirectory());
    ExternalProvider::enabledChanged();
}

bool CloudProviderBase::isInitialized() const {
    return m_cloud->isInitialized();
}

void CloudProviderBase::asyncOpenStorage(const QString &storageId, const OpenInfo &info,
                                         const QString &editorId) {
    m_cloud->openMindMap(storageId, info, editorId);
}

void CloudProviderBase::openCloudLink(const QString &path) {
    m_cloud->openCloudLink(path);
}

void CloudProviderBase::duplicateMindMap(MindMapStorage *storage, const QString &editorId) {
    // An id has meaning only within its own provider, so a null storage or one of another provider
    // is ignored.
    if (storage && storage->provider() == this)
        m_cloud->duplicateFile(storage->id(), editorId);
}

void CloudProviderBase::getImageFromLink(const QString &link, const ImageAvailable &onAvailable) {
    m_cloud->getImageFromLink(link, onAvailable);
}

// Needs a cached file: nothing is downloaded here, and the result is null when the copy is missing
// or is a folder. The access is recorded only after every check has passed, so a failed open does
// not count as one.
MindMapStoragePtr CloudProviderBase::createStorage(const QString &storageId, bool updateLastAccessed) {
    if (storageId.isEmpty())
        return nullptr;
    const QString cachePath = cacheFilePathForFileId(storageId);
    if (cachePath.isEmpty() || !QFileInfo(cachePath).isFile())
        return nullptr;
    const QString workingFolder = createCacheDirectory();
    if (workingFolder.isEmpty())
        return nullptr;
    if (updateLastAccessed)
        recordAccess(storageId);
    return makeStorage(storageId, cachePath, workingFolder);
}

QString CloudProviderBase::createNewMindMapWithReference(MindMapStorage *reference,
                                                         const QString &templateFile, const QString &title) {
    // No value and an empty folder differ: without a value nothing is created, while an empty
    // folder id is passed on as it is.
    const std::optional<QString> folder = folderBeside(reference);
    if (!folder)
        return QString();
    return ExternalProvider::createNewMindMapInFolder(*folder, templateFile, title);
}

QString CloudProviderBase::createNewMindMapInFolder(const QString &folderId, const QString &title,
                                                    const QByteArray &data) {
    // The title is cleaned and shortened before the extension is added, so the shortening cannot
    // cut off ".qvrx". A title left blank by this takes the default name.
    QString name = stringWithSaneFileNameLength(stringByRemovingInvalidFileNameCharsAllowSpaces(title, true));
    if (name.trimmed().isEmpty())
        name = localizedString(QStringLiteral("mindmap_default_mind_map_name"));
    return createNewFile(name + QStringLiteral(".qvrx"), folderId, data);
}

QString CloudProviderBase::uploadMediaFromPath(const QString &localPath, const QString &targetName,
                                               MindMapStorage *reference) {
    if (!m_cloud->isInitialized())
        return QString();
    const std::optional<QString> beside = folderBeside(reference);
    if (!beside)
        return QString();
    // Here an empty folder beside the reference means the default media folder, unlike for new
    // maps, where it is used unchanged.
    const QString folder = beside->isEmpty() ? defaultMediaFolder() : *beside;
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // The whole file is read into memory before it is handed on.
    return createNewFile(targetName, folder, file.readAll());
}

QString CloudProviderBase::performCopyToCloud(const QString &folderId, const QString &title,
                                              const QByteArray &data) {
    // Success is judged by isNull(), so an id that is empty but not null would still be announced.
    const QString id = createNewMindMapInFolder(folderId, title, data);
    if (!id.isNull())
        FeedbackCenter::feedbackCenter().addItemWithTitle(getCopyToCloudFeedbackString(), copyDisplayName(id),
                                                          FeedbackStateInfo, iconImage());
    return id;
}

void CloudProviderBase::startUpload(const QString &fileId, const QString &fileName) {
    // Offline, the user is told that the upload comes later and no synchronization is requested
    // from here.
    if (!m_cloud->networkAvailable()) {
        FeedbackCenter::feedbackCenter().showEditorNotification(
            stringWithObjectFormat(localizedString(QStringLiteral("title_file_has_been_created_fmt")),
                                   {fileName}),
            localizedString(QStringLiteral("message_file_will_be_uploaded")), FeedbackStateInfo);
        return;
    }
    m_cloud->highPrioritySynchronizeFile(fileId);
}

void CloudProviderBase::showFileSaveError(const QString &name) {
    FeedbackCenter::feedbackCenter().showEditorNotification(
        localizedString(QStringLiteral("gdrive_file_save_error")), name, FeedbackStateError);
}

bool CloudProviderBase::writeNewCachedCopy(const QString &cachePath, const QByteArray &data) const {
    // The checks run left to right: a path equal to the cache root is refused before anything is
    // written, and the parent folders are made before the file.
    return !cachePath.isEmpty() && cachePath != rootDirectory() &&
           QDir().mkpath(QFileInfo(cachePath).absolutePath()) && writeFileAtomically(cachePath, data);
}

// Each open cloud storage gets the change and decides by its own id whether it is meant. The
// unsent changes are moved even when no storage of the file is open.
void CloudProviderBase::followIdChange(const QString &oldId, const QString &newId) {
    for (const auto &storage : externalStorages()) {
        if (auto cloudStorage = std::dynamic_pointer_cast<CloudStorageBase>(storage))
            cloudStorage->followIdChange(oldId, newId);
    }
    m_cloud->unsentChangesMoved(oldId, newId);
}

void CloudProviderBase::followFolderRename(const QString &oldFolder, const QString &newFolder) {
    for (const auto &storage : externalStorages()) {
        if (auto cloudStorage = std::dynamic_pointer_cast<CloudStorageBase>(storage))
            cloudStorage->followFolderRename(oldFolder, newFolder);
    }
    const Qt::CaseSensitivity cs = hasCaseSensitiveIds() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // The closing slash limits the match to items inside the folder: with "/Maps" renamed to
    // "/Plans", "/Maps/A.qvrx" becomes "/Plans/A.qvrx", while "/Maps2/A.qvrx" stays. The size
    // check below leaves out the folder's own id.
    const QString oldPrefix = cloudFolderWithSlash(oldFolder);
    for (const QString &fileId : m_cloud->unsentChangesFileIds()) {
        if (fileId.startsWith(oldPrefix, cs) && fileId.size() > oldPrefix.size())
            m_cloud->unsentChangesMoved(fileId, cloudFolderWithSlash(newFolder) + fileId.mid(oldPrefix.size()));
    }
}

// Entries are carried into a temporary cache for the listed maps only, each with the date of its
// cached copy, and then put into the lasting one. The shared object itself stays the same, so
// holders of an earlier result see the refreshed items.
std::shared_ptr<MindMapSearchCache> CloudProviderBase::refreshSearchCache(const QList<SearchEntry> &maps) {
    if (!m_searchCache)
        m_searchCache = std::make_shared<MindMapSearchCache>(this);
    MindMapSearchCache fresh(this);
    for (const SearchEntry &map : maps)
        m_searchCache->carryInto(fresh, map.id, map.title, getDateOfItemAtPath(map.cachePath));
    m_searchCache->replaceItems(&fresh);
    return m_searchCache;
}

// ---- CloudStorageBase ----

QString cloudFolderWithSlash(const QString &folder) {
    if (folder.isEmpty())
        return QStringLiteral("/");
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Adds only the slashes that are missing: "Maps" and "Plan.qvrx" give "/Maps/Plan.qvrx", and an
// empty folder gives "/Plan.qvrx".
QString cloudPathLink(QString folderPath, const QString &name) {
    if (!folderPath.startsWith(QLatin1Char('/')))
        folderPath.prepend(QLatin1Char('/'));
    if (!folderPath.endsWith(QLatin1Char('/')))
        folderPath += QLatin1Char('/');
    return folderPath + name;
}

CloudProviderBase *CloudStorageBase::cloudProvider() const {
    // Null when the storage has no provider or one of another kind, so callers must check.
    return dynamic_cast<CloudProviderBase *>(provider());
}

void CloudStorageBase::mindMapCommitted() {
    if (CloudProviderBase *provider = cloudProvider())
        provider->mapCommittedToCache(id());
}

QString CloudStorageBase::titleFromPath() const {
    // Only the last extension is dropped: "/Maps/Plan.v2.qvrx" gives "Plan.v2".
    return QFileInfo(id().section(QLatin1Char('/'), -1)).completeBaseName();
}

void CloudStorageBase::followIdChange(const QString &oldId, const QString &newId) {
    CloudProviderBase *provider = cloudProvider();
    if (!provider)
        return;
    // Ids are compared as the provider compares them, so where case does not count, a storage
    // opened under another spelling still follows.
    const Qt::CaseSensitivity cs = provider->hasCaseSensitiveIds() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (id().compare(oldId, cs) != 0)
        return;
    const QString cachePath = provider->cacheFilePathForFileId(newId);
    // Without a cache path for the new id, the storage keeps both its old id and its old source
    // file, so the two never part.
    if (cachePath.isEmpty())
        return;
    setSourceFile(cachePath);
    changeId(newId);
}

void CloudStorageBase::followFolderRename(const QString &oldFolder, const QString &newFolder) {
    CloudProviderBase *provider = cloudProvider();
    if (!provider)
        return;
    const Qt::CaseSensitivity cs = provider->hasCaseSensitiveIds() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QString oldPrefix = cloudFolderWithSlash(oldFolder);
    // An id equal to the prefix has no file name after it and is left alone, as are ids outside
    // the folder.
    if (!id().startsWith(oldPrefix, cs) || id().size() <= oldPrefix.size())
        return;
    // The part below the folder keeps its own spelling and subfolders; only the prefix is
    // exchanged.
    const QString newId = cloudFolderWithSlash(newFolder) + id().mid(oldPrefix.size());
    const QString cachePath = provider->cacheFilePathForFileId(newId);
    if (cachePath.isEmpty())
        return;
    setSourceFile(cachePath);
    changeId(newId);
}

} // namespace quorvix
