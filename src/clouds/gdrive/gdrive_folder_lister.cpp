/*
 * Answers the explorer's requests for a Drive folder or a name search, from Drive when online and
 * from the caches when not. A folder request passes the checks in listFolder(), may give cached
 * rows first, and then waits for the online answer, which updates the folder cache and the
 * file-info cache before its rows go out. Searches take their rows from Drive's answer or from the
 * provider's search cache and leave the folder cache alone. The request under way is held in
 * m_call, and its callback is wrapped in whileCurrent().
 */
#include "clouds/gdrive/gdrive_folder_lister.h"

#include "clouds/gdrive/gdrive.h"
#include "clouds/gdrive/gdrive_client.h"
#include "clouds/gdrive/gdrive_error.h"
#include "clouds/gdrive/gdrive_folder_cache.h"
#include "clouds/gdrive/gdrive_metadata.h"
#include "clouds/gdrive/gdrive_provider.h"
#include "model/feedback_center.h"
#include "platform/string_table.h"
#include "store/mind_map_search_cache.h"

namespace quorvix {

const QString GDriveFolderLister::HomeFolderId = QStringLiteral("home");
const QString GDriveFolderLister::MapMimeType = QStringLiteral("application/octet-stream");

namespace {

const QString SearchFields = QStringLiteral("id,name,fileExtension,trashed");

} // namespace

GDriveFolderLister::GDriveFolderLister(CloudListerDelegate *delegate, GDrive *service)
    : CloudIdDriveLister(delegate, {}, false), m_service(service) {}

GDriveFolderLister::~GDriveFolderLister() {
    // The delegate is detached before the cancel, so that nothing the cancel sets off can reach it
    // while the lister is being destroyed.
    setListerDelegate(nullptr);
    cancel();
}

GDrive *GDriveFolderLister::drive() const {
    return m_service ? m_service : GDrive::instance();
}

void GDriveFolderLister::searchError(const QString &text) {
    FeedbackCenter &center = FeedbackCenter::feedbackCenter();
    const auto item = center.addItemWithTitle(localizedString(QStringLiteral("explorer_search_error")), text,
                                              FeedbackStateError);
    // A failed search is told twice: as a notification with the text, and as an empty result, so
    // that the delegate's request still comes to an end.
    center.showEditorNotification(item);
    completeListing(FileListItems(), ListerResult::SearchError);
}

QList<GDriveFileInfoItemPtr> GDriveFolderLister::offlineRecords() const {
    GDriveFileInfoCache *fileInfo = drive()->fileInfo();
    // Shared files are looked up by being shared, since the virtual folder's id is no real parent
    // id in Drive.
    return m_folderId == GDriveFolderCache::SharedWithMeId ? fileInfo->getFilesSharedWithMe()
                                                           : fileInfo->getFilesInFolder(m_folderId, false);
}

QString GDriveFolderLister::folderListingQuery(const QString &folderId) {
    if (folderId == GDriveFolderCache::SharedWithMeId)
        return QStringLiteral("sharedWithMe");
    // For the folder id abc this gives 'abc' in parents. The id stands inside single quotes, hence
    // the escaping.
    return QStringLiteral("'%1' in parents").arg(GDriveClient::escapeQueryValue(folderId));
}

QString GDriveFolderLister::searchQuery(const QString &text) {
    // Both values go into one arg() call, which replaces the markers in a single pass; with two
    // chained calls a "%2" inside the first value would be replaced as well. The text plan gives:
    // mimeType = 'application/octet-stream' and name contains 'plan'.
    return QStringLiteral("mimeType = '%1' and name contains '%2'")
        .arg(MapMimeType, GDriveClient::escapeQueryValue(text));
}

// ---- listing a folder ----

void GDriveFolderLister::listFolder() {
    GDrive *gdrive = drive();
    GDriveFolderCache *folders = gdrive->folderCache();
    // Comes before the sign-in and network checks, because the two roots are known without Drive.
    // The real root id is used once it is known, so opening the row asks for the same key the
    // cache uses.
    if (m_folderId == HomeFolderId) {
        FileListItems roots;
        for (const auto &[name, id] :
             {std::pair{folders->rootFolder()->name(), folders->rootFolderId()},
              std::pair{folders->sharedRootFolder()->name(), GDriveFolderCache::SharedWithMeId}})
            roots << cloudFolderRow(id, name);
        completeListing(roots, ListerResult::Online);
        return;
    }
    // The order of the checks decides the answer: signed out is an Error with the provider's text,
    // while signed in but not yet initialised is Busy.
    if (!gdrive->isAuthorized()) {
        completeListing(FileListItems(), ListerResult::Error,
                        gdrive->gdriveProvider()->cloudDisconnectedStateString());
        return;
    }
    if (!gdrive->isInitialized()) {
        completeListing(FileListItems(), ListerResult::Busy);
        return;
    }
    if (gdrive->networkAvailable()) {
        // A folder that was never listed has no items and gives no interim answer; one listed as
        // empty has an empty list and does give one.
        const GDriveFolderInfoItem *folder = folders->get(m_folderId);
        if (folder && folder->items())
            answer(entryRows(*folder->items()), m_folderId, ListerResult::Interim);
        loadOnlineContentsOfFolder();
        return;
    }
    completeListing(loadOfflineContentsOfFolder(), ListerResult::Offline);
}

void GDriveFolderLister::loadOnlineContentsOfFolder() {
    setState(State::Listing);
    m_call = drive()->driveClient()->listFiles(
        folderListingQuery(m_folderId), GDriveClient::FileFields,
        whileCurrent([this](const QList<QJsonObject> &files, const GDriveError &error) {
            onlineListingAnswered(files, error);
        }));
}

void GDriveFolderLister::onlineListingAnswered(const QList<QJsonObject> &files, const GDriveError &error) {
    // The request has ended, so its handle is let go before the answer is worked on.
    m_call = CloudHttpCall();
    GDrive *gdrive = drive();
    QList<GDriveMetadata> metadata;
    metadata.reserve(files.size());
    for (const QJsonObject &file : files)
        metadata << GDriveMetadata::fromDriveFile(file);
    // Tested before the general error check, which would otherwise throw away the rows already
    // read and answer with an empty list.
    if (error.isListingDidNotEnd()) {
        // What was read is shown; the caches keep the last complete listing.
        completeListing(entryRows(metadata), ListerResult::Online, GDriveError::getDefaultErrorMessage(error));
        return;
    }
    if (!error.isNull()) {
        // Not connected: the listing the caches give. A listing that broke off
        // on a later page changes nothing in the caches.
        if (error.foundationError().error == CloudHttpErrorKind::Network) {
            completeListing(loadOfflineContentsOfFolder(), ListerResult::Offline);
            return;
        }
        // The message is made before signing in again, and the folder id is saved around that
        // call, so that the answer below still belongs to the folder that was asked for.
        const QString message = GDriveError::getDefaultErrorMessage(error);
        if (GDriveError::isAuthenticationError(error)) {
            const QString folderId = m_folderId;
            // Signing in again cancels the user tasks; this answer still goes out.
            gdrive->reauthorize();
            m_folderId = folderId;
        }
        completeListing(FileListItems(), ListerResult::Error, message);
        return;
    }
    GDriveFolderCache *folders = gdrive->folderCache();
    // A folder opened for the first time may not be in the cache yet; it is entered here so that
    // its listing has a place to go.
    GDriveFolderInfoItem *folder = folders->assureFolder(m_folderId);
    folders->updateFolder(folder, metadata, true);
    // The file-info cache gets the same metadata before the rows are built, trashed entries
    // included.
    gdrive->fileInfo()->updateBrowsingInfoWithMetadata(metadata);
    completeListing(entryRows(metadata), ListerResult::Online);
}

// ---- search ----

void GDriveFolderLister::search() {
    GDrive *gdrive = drive();
    // Unlike listFolder(), a search needs an initialised service even when offline, and reports
    // its absence as a search error instead of Busy.
    if (!gdrive->isInitialized()) {
        searchError(gdrive->gdriveProvider()->cloudDisconnectedStateString());
        return;
    }
    if (gdrive->networkAvailable())
        returnOnLineSearchMatches();
    else
        returnOfflineSearchMatches();
}

void GDriveFolderLister::returnOnLineSearchMatches() {
    setState(State::Searching);
    m_call = drive()->driveClient()->listFiles(
        searchQuery(m_searchText), SearchFields,
        whileCurrent([this](const QList<QJsonObject> &files, const GDriveError &error) {
            // Cleared before both outcomes, so that neither completes with a finished request
            // still held.
            m_call = CloudHttpCall();
            if (!error.isNull()) {
                searchError(GDriveError::getDefaultErrorMessage(error));
                return;
            }
            completeListing(searchHitRows(files,
                                          [](const QJsonObject &file) -> std::optional<std::pair<QString, QString>> {
                                              const QJsonValue trashed = file.value(QStringLiteral("trashed"));
                                              const QString id = file.value(QStringLiteral("id")).toString();
                                              // The query asks for a general binary type, so other
                                              // files can match and the extension has to decide. A
                                              // file passes only with "trashed" present and false,
                                              // an id, and exactly "qvrx": an answer without
                                              // "trashed" is dropped, and so is the extension
                                              // "QVRX", as the comparison respects case.
                                              if (!trashed.isBool() || trashed.toBool() || id.isEmpty() ||
                                                  file.value(QStringLiteral("fileExtension")).toString() !=
                                                      QLatin1String("qvrx"))
                                                  return std::nullopt;
                                              return std::pair{id, file.value(QStringLiteral("name")).toString()};
                                          }),
                            ListerResult::SearchResults);
        }));
}

void GDriveFolderLister::returnOfflineSearchMatches() {
    // The hits of the last online search still count.
    GDriveProvider *provider = drive()->gdriveProvider();
    // An existing search cache is used as it is; one is built only when the provider has none.
    std::shared_ptr<MindMapSearchCache> cache = provider->searchCache();
    if (!cache)
        cache = provider->buildSearchCache();
    completeListing(searchRows(*cache), ListerResult::SearchResults);
}

} // namespace quorvix
