/*
 * Lists a OneDrive folder or searches the drive through the Graph and hands the rows to the
 * lister's delegate. Both ways first check the connection and then the network, and offline they
 * answer from cached data. Online, readPagesFrom() gathers the pages one request at a time, and
 * its callback turns the entries into rows and completes the listing. A complete folder listing
 * also refreshes the service's folder cache and file info, which later listings and offline
 * answers draw on; a search leaves both as they are.
 */
#include "clouds/onedrive/onedrive_folder_lister.h"

#include <QFileInfo>
#include <QJsonObject>

#include "clouds/common/cloud_listing_bounds.h"
#include "clouds/onedrive/onedrive.h"
#include "clouds/onedrive/onedrive_file_info_cache.h"
#include "clouds/onedrive/onedrive_folder_cache.h"
#include "clouds/onedrive/onedrive_graph_client.h"
#include "clouds/onedrive/onedrive_metadata.h"
#include "clouds/onedrive/onedrive_provider.h"
#include "model/feedback_center.h"
#include "platform/string_table.h"
#include "store/mind_map_search_cache.h"

namespace quorvix {

namespace {

// The pages of one listing read so far.
struct GraphPages {
    explicit GraphPages(const CloudListingLimits &limits) : bounds(limits) {}
    QJsonArray values;
    CloudListingBounds bounds;
};

using PagesDone = std::function<void(const CloudHttpResponse &failure, const GraphPages &pages)>;

// Follows "@odata.nextLink" from page to page; `done` gets every "value"
// entry (those read so far when the listing did not end), or the first
// failure. A continuation link must stay on the Graph's own host (the token
// goes nowhere else).
void readPagesFrom(OneDrive *service, const QUrl &url, const std::shared_ptr<GraphPages> &pages,
                   const PagesDone &done) {
    // The client is fetched anew for each page, so a connection lost between two pages ends the
    // listing here with the disconnected text instead of using a stale pointer.
    OneDriveGraphClient *client = service->httpClient();
    CloudHttpResponse failure;
    failure.error = CloudHttpErrorKind::Network;
    if (!client) {
        failure.errorText = service->oneDriveProvider()->cloudDisconnectedStateString();
        done(failure, *pages);
        return;
    }
    // Checked before each request, the first one included, because every continuation comes back
    // through this function.
    if (!client->isGraphAddress(url)) {
        failure.error = CloudHttpErrorKind::OtherStatus;
        failure.errorText = QStringLiteral("The drive answered an unusable continuation of the listing.");
        done(failure, *pages);
        return;
    }
    CloudHttpRequest request;
    request.url = url;
    request.idempotent = true;
    request.listedUnder = QStringLiteral("value");
    // The callback shares ownership of the pages, which keeps them alive from one request to the
    // next, and the entries of all pages add up in one array.
    client->send(std::move(request), [service, pages, done](const CloudHttpResponse &response) {
        if (!response.ok() || response.status != 200) {
            done(response, *pages);
            return;
        }
        const QJsonObject body = response.json();
        const QJsonArray values = body.value(QStringLiteral("value")).toArray();
        for (const QJsonValue &entry : values)
            pages->values.append(entry);
        const QString next = body.value(QStringLiteral("@odata.nextLink")).toString();
        if (next.isEmpty()) {
            pages->bounds.lastPage(values.size());
            done(response, *pages);
            return;
        }
        // When the bounds refuse another page, the response handed on is still a successful one.
        // Callers therefore have to ask bounds.didNotEnd() as well as look at the status, or they
        // would take a partial listing for a complete one.
        if (!pages->bounds.follow(values.size(), next)) {
            done(response, *pages);
            return;
        }
        readPagesFrom(service, QUrl(next), pages, done);
    });
}

QList<OneDriveMetadataPtr> driveItems(const QJsonArray &values) {
    QList<OneDriveMetadataPtr> list;
    list.reserve(values.size());
    for (const QJsonValue &value : values) {
        const QJsonObject item = value.toObject();
        // Entries without an id, and those fromDriveItem() gives nothing for, are left out, so the
        // list can be shorter than the answer and holds no null pointers.
        if (item.value(QStringLiteral("id")).toString().isEmpty())
            continue;
        if (OneDriveMetadataPtr metadata = OneDriveMetadata::fromDriveItem(item))
            list.append(metadata);
    }
    return list;
}

} // namespace

OneDriveFolderLister::OneDriveFolderLister(OneDrive *service, CloudListerDelegate *delegate)
    : CloudIdDriveLister(delegate,
                         {.idleOnDelivery = true,
                          .errorShown = CloudListingErrorShown::OnDelivery,
                          .completionDelayMs = DeliveryDelayMs},
                         true),
      m_service(service) {}

OneDriveFolderLister::~OneDriveFolderLister() {
    // The delegate is detached before the cancel, so that nothing the cancel sets off can reach it
    // while this object is being destroyed.
    setListerDelegate(nullptr);
    CloudTask::cancel();
}

// ---- answers ----

void OneDriveFolderLister::answerSoon(const std::optional<FileListItems> &items, const QString &folderId,
                                      ListerResult result, const QString &errorTitle, const QString &error) {
    // The texts are captured by value because the callback can run after the caller has returned.
    // An empty error shows no notification, which is how the successful answers pass through here.
    answer(items, folderId, result, [errorTitle, error] {
        if (!error.isEmpty())
            FeedbackCenter::feedbackCenter().showEditorNotification(errorTitle, error, FeedbackStateError);
    });
}

void OneDriveFolderLister::searchError(const QString &message) {
    FeedbackCenter &center = FeedbackCenter::feedbackCenter();
    const QString title = localizedString(QStringLiteral("explorer_search_error"));
    center.addItemWithTitle(title, message, FeedbackStateError);
    answerSoon(std::nullopt, QString(), ListerResult::SearchError, title, message);
}

// Returns false only for a successful 200, and the caller then goes on with the body. In every
// other case the listing has already been completed here, so the caller must just return. The
// order matters: authorization errors are taken first, then status 0, where there is no HTTP
// status to show and the error text is used. A 404, for example, ends with "Error: status 404"
// under the caller's error code.
bool OneDriveFolderLister::reportFailure(const CloudHttpResponse &response, ListerResult errorCode) {
    if (response.ok() && response.status == 200)
        return false;
    if (m_service->checkAuthorizationError(response)) {
        completeListing(std::nullopt, ListerResult::Error);
    } else if (response.status == 0) {
        completeListing(std::nullopt, errorCode, response.errorText);
    } else if (response.status == 401) {
        m_service->handle401ResponseStatus();
        completeListing(std::nullopt, ListerResult::Error,
                             localizedString(QStringLiteral("authentication_error")));
    } else {
        completeListing(std::nullopt, errorCode,
                             QStringLiteral("Error: status %1").arg(response.status));
    }
    return true;
}

// ---- folder listings ----

void OneDriveFolderLister::listFolder() {
    const QString folderId = m_folderId;
    if (!m_service->isInitialized() || !m_service->httpClient()) {
        answerSoon(std::nullopt, folderId, ListerResult::Error,
                   localizedString(QStringLiteral("db_directory_listing_error_state_text")),
                   m_service->oneDriveProvider()->cloudDisconnectedStateString());
        return;
    }
    if (!m_service->networkAvailable()) {
        answerSoon(loadOfflineContentsOfFolder(), folderId, ListerResult::Offline);
        return;
    }
    setState(State::Listing);
    // Children already known are shown at once as an interim answer, and the online listing
    // started below replaces them.
    if (const OneDriveFolderInfoItem *folder = m_service->folderCache()->get(folderId))
        answerSoon(entryRows(folder->items()), folderId, ListerResult::Interim);
    loadOnlineContentsOfFolder();
}

// Relies on listFolder() having checked that there is a client, as it is used here without a test.
void OneDriveFolderLister::loadOnlineContentsOfFolder() {
    const QString folderId = m_folderId;
    OneDrive *service = m_service;
    // "!" is kept as it is in the id, while other reserved characters are escaped: "ABC!1" gives
    // "items/ABC!1/children", not "items/ABC%211/children".
    const QUrl first = service->httpClient()->address(
        QStringLiteral("items/%1/children")
            .arg(QString::fromLatin1(QUrl::toPercentEncoding(folderId, QByteArrayLiteral("!")))));
    // The callback runs even when this listing is no longer the current one, because a complete
    // answer is still worth storing in the caches. It therefore works with its own copies of the
    // service and the folder id, and touches this object only after stillCurrent() has said yes.
    readPagesFrom(service, first, std::make_shared<GraphPages>(service->settings().listing),
                  [this, service, stillCurrent = currentCheck(), folderId](const CloudHttpResponse &response,
                                                                           const GraphPages &pages) {
                      const bool current = stillCurrent();
                      if (!response.ok() || response.status != 200) {
                          if (current)
                              reportFailure(response, ListerResult::Error);
                          return;
                      }
                      const QList<OneDriveMetadataPtr> list = driveItems(pages.values);
                      if (pages.bounds.didNotEnd()) {
                          // What was read is shown; the caches keep the last complete listing.
                          if (current)
                              completeListing(entryRows(list),
                                                   ListerResult::Online, CloudListingBounds::didNotEndText());
                          return;
                      }
                      // Only a complete listing tells which sub-folders are gone.
                      OneDriveFolderCache *folders = service->folderCache();
                      // The batch joins adding the folder, if it was unknown, and replacing its
                      // children into one write of the cache file.
                      folders->beginUpdate();
                      folders->updateFolder(folders->assureFolder(folderId), list);
                      folders->endUpdate();
                      service->fileInfo()->updateBrowsingInfoWithMetadata(list);
                      if (current)
                          completeListing(entryRows(list),
                                               ListerResult::Online);
                  });
}

// ---- searches ----

QString OneDriveFolderLister::searchAddress(const QString &text) {
    // Quotes are doubled before the encoding, as afterwards there would be none left to find. The
    // text "Tom's" becomes ".qvrx Tom''s" and then "root/search(q='.qvrx%20Tom%27%27s')".
    QString query = QStringLiteral(".qvrx ") + text;
    query.replace(QLatin1Char('\''), QLatin1String("''"));
    // Only unreserved characters stay as they are.
    return QStringLiteral("root/search(q='%1')").arg(QString::fromLatin1(QUrl::toPercentEncoding(query)));
}

void OneDriveFolderLister::search() {
    m_filter = quint32(FileListItemType::MindMap);
    if (!m_service->isInitialized() || !m_service->httpClient()) {
        searchError(m_service->oneDriveProvider()->cloudDisconnectedStateString());
        return;
    }
    if (m_service->networkAvailable()) {
        returnOnLineSearchMatches();
        return;
    }
    // Without a network the search runs over the provider's search cache, so it finds only what
    // that cache holds.
    const std::shared_ptr<MindMapSearchCache> cache = m_service->oneDriveProvider()->buildSearchCache();
    answerSoon(searchRows(*cache), QString(), ListerResult::SearchResults);
}

void OneDriveFolderLister::returnOnLineSearchMatches() {
    setState(State::Searching);
    OneDrive *service = m_service;
    // A search stores nothing, so unlike a folder listing its answer is simply dropped once it is
    // no longer current.
    readPagesFrom(
        service, service->httpClient()->address(searchAddress(m_searchText)),
        std::make_shared<GraphPages>(service->settings().listing),
        whileCurrent([this](const CloudHttpResponse &response, const GraphPages &pages) {
            if (reportFailure(response, ListerResult::SearchError))
                return;
            // An incomplete search is reported as an error without rows, whereas an incomplete
            // folder listing still shows what was read.
            if (pages.bounds.didNotEnd()) {
                completeListing(std::nullopt, ListerResult::SearchError,
                                     CloudListingBounds::didNotEndText());
                return;
            }
            completeListing(
                searchHitRows(pages.values,
                              [](const QJsonValue &value) -> std::optional<std::pair<QString, QString>> {
                                  const QJsonObject item = value.toObject();
                                  const QString id = item.value(QStringLiteral("id")).toString();
                                  const QString name = item.value(QStringLiteral("name")).toString();
                                  // The drive's matches are narrowed to files whose last suffix is
                                  // "qvrx" in any case: "Plan.QVRX" stays, while "plan.qvrx.bak"
                                  // and a folder named "plan.qvrx" are dropped.
                                  if (id.isEmpty() || !item.value(QStringLiteral("file")).isObject() ||
                                      QFileInfo(name).suffix().compare(QLatin1String("qvrx"), Qt::CaseInsensitive) != 0)
                                      return std::nullopt;
                                  return std::pair{id, name};
                              }),
                ListerResult::SearchResults);
        }));
}

} // namespace quorvix
