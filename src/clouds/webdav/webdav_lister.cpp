/*
 * Turns one folder of a WebDAV service into rows for the explorer. listFolder() picks the source:
 * the server when the network is available, the local cache directory when it is not. Server
 * answers take two steps, first to unfiltered rows for the browsing cache, then to the filtered
 * rows shown, so a remembered listing and a fresh one go through the same conversion. The service
 * is held by a QPointer and may vanish between request and answer, which is why the methods test
 * it again.
 */
#include "clouds/webdav/webdav_lister.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <optional>

#include "clouds/kit/cloud_lister_base.h"
#include "clouds/webdav/nutstore.h"
#include "clouds/webdav/webdav_cache_path_codec.h"
#include "clouds/webdav/webdav_cloud.h"
#include "clouds/webdav/webdav_file_info_cache.h"
#include "clouds/webdav/webdav_provider.h"

namespace quorvix {

namespace {

// Takes a bare name or a whole path, as QFileInfo looks for the suffix in the last component only:
// "/a.b/map" has none.
FileListItemType typeOfFileName(const QString &name) {
    return extensionToItemType(QFileInfo(name).suffix());
}

} // namespace

WebDAVLister::WebDAVLister(CloudListerDelegate *delegate, WebDAVCloud *service)
    : CloudListerBase(
          delegate,
          {.showsProgress = false, .quietWithoutDelegate = true, .errorShown = CloudListingErrorShown::Kept}),
      m_service(service) {}

// Cancels while m_service still exists; the base class's destructor runs only after it is gone.
WebDAVLister::~WebDAVLister() {
    cancel();
}

// Both an empty path and "/" mean the root. The method is virtual and also names the folders in
// online and offline rows, so a subclass's titles show up there too.
QString WebDAVLister::titleForFolderId(const QString &path) const {
    if (path.isEmpty() || path == QLatin1String("/")) {
        WebDAVProvider *provider = m_service ? m_service->webDAVProvider() : nullptr;
        return provider ? provider->title() : QString();
    }
    return cloudPathName(path);
}

QImage WebDAVLister::listingErrorIcon() const {
    WebDAVProvider *provider = m_service ? m_service->webDAVProvider() : nullptr;
    return provider ? provider->iconImage() : QImage();
}

// The order of the tests decides the answer: a service without authorization is an error even when
// offline, and one still initializing answers Busy before the network is looked at.
void WebDAVLister::listFolder() {
    WebDAVCloud *service = m_service;
    if (!service || !service->isAuthorized() || !service->webDavManager()) {
        WebDAVProvider *provider = service ? service->webDAVProvider() : nullptr;
        completeListing(std::nullopt, ListerResult::Error,
                        provider ? provider->cloudDisconnectedStateString() : QStringLiteral("-"));
        return;
    }
    if (!service->isInitialized()) {
        completeListing(std::nullopt, ListerResult::Busy);
        return;
    }
    if (!service->networkAvailable()) {
        completeListing(loadOfflineContents(), ListerResult::Offline);
        return;
    }
    // Set before the request goes out, because propfindFinished() drops an answer that arrives
    // when busy() is false.
    setState(State::Listing);
    // The copy travels with the request, so the answer is stored under the folder it was asked
    // for.
    const QString folderId = m_folderId;
    if (const QList<WebDAVBrowsingItem> *cached = service->browsingCache()->get(folderId))
        answer(convertCacheItemsToResultItems(*cached), folderId, ListerResult::Interim);
    service->webDavManager()->propfind(
        service->buildDavURLString(folderId), 1,
        whileCurrent([this, folderId](const WebDAVResult &result) { propfindFinished(folderId, result); }));
}

void WebDAVLister::propfindFinished(const QString &folderId, const WebDAVResult &result) {
    if (isCancelled() || !busy())
        return;
    WebDAVCloud *service = m_service;
    if (!service) {
        completeListing(std::nullopt, ListerResult::Error, QStringLiteral("-"));
        return;
    }
    if (result.ok()) {
        // The cache receives the rows before any filter is applied, so a later listing with
        // another filter can start from the same entry.
        const QList<WebDAVBrowsingItem> rows = convertResponseToCacheItems(result.resources);
        service->browsingCache()->put(folderId, rows);
        completeListing(convertCacheItemsToResultItems(rows), ListerResult::Online);
        return;
    }
    if (result.status() == 404) {
        WebDAVProvider *provider = service->webDAVProvider();
        completeListing(std::nullopt, ListerResult::NotFound,
                        QStringLiteral("%1\n%2").arg(provider->folderNotFoundOnCloudError(), folderId));
        return;
    }
    // A failure without a text of its own still gets a message, for example "HTTP 503".
    const QString error =
        result.errorText().isEmpty() ? QStringLiteral("HTTP %1").arg(result.status()) : result.errorText();
    completeListing(std::nullopt, ListerResult::Error, error);
}

void WebDAVLister::loadSearchResults(const QString &text, bool fullText) {
    (void)text;
    (void)fullText;
    if (isCancelled())
        return;
    answer(FileListItems(), QString(), ListerResult::SearchError,
           keepListingError(QStringLiteral("Search Unsupported")));
}

QList<WebDAVBrowsingItem>
WebDAVLister::convertResponseToCacheItems(const QList<WebDAVResource> &responses) const {
    QList<WebDAVBrowsingItem> rows;
    rows.reserve(responses.size());
    for (qsizetype i = 1; i < responses.size(); ++i) {
        const WebDAVResource &response = responses.at(i);
        // The parser already left out hrefs outside the DAV root and names it cannot take.
        const QString name = response.fileName();
        // The root has no name to show as a row, and a name that is not plain cannot serve as one
        // path component, so such responses are skipped.
        if (response.davPath.isEmpty() || response.davPath == QLatin1String("/") || !isPlainCloudName(name))
            continue;
        WebDAVBrowsingItem row;
        row.isFolder = response.isCollection;
        row.path = response.davPath;
        if (row.isFolder) {
            // A folder keeps the trailing "/" the server sent.
            if (response.href.endsWith(QLatin1Char('/')))
                row.path += QLatin1Char('/');
            // Only the shown name comes from the title; row.path stays the server's, so opening
            // the folder asks for the right one.
            row.fileName = titleForFolderId(row.path);
        } else {
            row.fileName = name;
            // Remains -1 when the server gave no usable length.
            row.size = response.contentLength;
            row.modified = response.lastModified;
        }
        rows.append(row);
    }
    return rows;
}

// The first function gives the type the filter judges, the second builds the row. When the service
// is gone fileInfo is null, and files then count as not available offline.
FileListItems WebDAVLister::convertCacheItemsToResultItems(const QList<WebDAVBrowsingItem> &items) const {
    WebDAVFileInfoCache *fileInfo = m_service ? m_service->fileInfo() : nullptr;
    FileListItems rows = filteredRows(
        items,
        [](const WebDAVBrowsingItem &cached) {
            return cached.isFolder ? FileListItemType::Folder : typeOfFileName(cached.path);
        },
        [fileInfo](const WebDAVBrowsingItem &cached, FileListItemType type) {
            return cached.isFolder
                       ? cloudFolderRow(cached.path, cached.fileName)
                       : cloudListedRow(type, cached.path, cached.fileName, cached.modified, cached.size,
                                        fileInfo && fileInfo->isOfflineAvailable(cached.path));
        });
    finishRows(rows);
    return rows;
}

// Adds files that have a local record in this folder but no row yet. They are matched by file name
// with case respected, so "Plan" and "plan" are two files.
void WebDAVLister::appendNewFiles(FileListItems &items) const {
    if (!m_service || m_folderId.isEmpty() || !passes(FileListItemType::MindMap))
        return;
    WebDAVProvider *provider = m_service->webDAVProvider();
    const auto nameOf = [](const WebDAVFileInfoItemPtr &record) { return cloudPathName(record->path()); };
    appendUnlistedRows(
        items, m_service->fileInfo()->getNewFilesInDirectory(cloudPathWithoutTrailingSlash(m_folderId)),
        CloudRowKey::FileName, Qt::CaseSensitive, nameOf,
        [provider, nameOf](const WebDAVFileInfoItemPtr &record) {
            // A record whose last component is not a plain name yields a null row instead of a
            // file row.
            const QString name = nameOf(record);
            return isPlainCloudName(name)
                       ? cloudCachedFileRow(typeOfFileName(name), record->path(), name,
                                            record->offlineAvailable(),
                                            provider->cacheFilePathForFileId(record->path()))
                       : FileListItemPtr();
        });
}

std::optional<FileListItems> WebDAVLister::loadOfflineContents() const {
    if (!m_service)
        return std::nullopt;
    WebDAVProvider *provider = m_service->webDAVProvider();
    const QString directory = provider->cacheFilePathForFileId(m_folderId, true);
    const QDir dir(directory);
    // An unreadable directory gives nullopt, which the caller can tell from the empty list of a
    // folder without copies.
    if (directory.isEmpty() || !dir.exists() || !QFileInfo(directory).isReadable())
        return std::nullopt;
    const QString folder = cloudPathWithoutTrailingSlash(m_folderId);
    WebDAVFileInfoCache *fileInfo = m_service->fileInfo();
    // A long name's copy is known by its record only (its cache name is a digest).
    std::optional<QHash<QString, QString>> digestNames;
    // The table from cache file name to cloud name is built at the first digest name met, in one
    // pass over the records, so a folder without long names never pays for it and one with many
    // does not repeat the pass. Records directly in the root have the parent "/", while folder may
    // be empty there, hence the substitution. An unknown digest gives a null name.
    const auto digestName = [&](const QFileInfo &entry) {
        if (!digestNames) {
            digestNames.emplace();
            for (const WebDAVFileInfoItemPtr &item : fileInfo->itemsList()) {
                if (WebDAVCloud::parentFolderId(item->path()) ==
                    (folder.isEmpty() ? QStringLiteral("/") : folder))
                    digestNames->insert(QFileInfo(provider->cacheFilePathForFileId(item->path())).fileName(),
                                        cloudPathName(item->path()));
            }
        }
        return digestNames->value(entry.fileName());
    };
    return cachedCopyRows(
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot), *fileInfo,
        [&](const QFileInfo &entry) -> std::optional<CloudCachedCopy> {
            // Decoding comes first, and only a file whose name does not decode is looked up as a
            // digest. Whatever still has no name, such as a stray file or a directory with a
            // digest name, is left out of the listing.
            QString name = decodeWebDAVCachePath(entry.fileName());
            if (name.isNull() && !entry.isDir() && isWebDAVCacheDigestName(entry.fileName()))
                name = digestName(entry);
            if (name.isNull() || !isPlainCloudName(name))
                return std::nullopt;
            const QString path = cloudJoinPath(folder, name);
            if (entry.isDir())
                return CloudCachedCopy{path, titleForFolderId(path), FileListItemType::Folder};
            return CloudCachedCopy{path, name, typeOfFileName(name)};
        },
        cloudPathName);
}

// ---- NutstoreLister ----

NutstoreLister::NutstoreLister(CloudListerDelegate *delegate)
    : NutstoreLister(delegate, Nutstore::instance(), Nutstore::isNonChinese()) {}

// The language choice is fixed here for the lister's whole life, so titles cannot change between
// two listings.
NutstoreLister::NutstoreLister(CloudListerDelegate *delegate, WebDAVCloud *service, bool nonChinese)
    : WebDAVLister(delegate, service), m_isNonChinese(nonChinese) {}

// Translates the title alone; the path passed in is left as it is, so ids and requests keep the
// server's folder name.
QString NutstoreLister::titleForFolderId(const QString &path) const {
    return Nutstore::displayPath(WebDAVLister::titleForFolderId(path), m_isNonChinese);
}

} // namespace quorvix
