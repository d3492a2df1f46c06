/*
 * Builds the rows, search matches and error notices that listers share, and runs the life of one
 * listing or search request. A request passes the checks in loadContentsOfFolderId() or
 * loadSearchResults(), is recorded in the members, and goes to the service's listFolder() or
 * search(). Answers come back through answer() or complete(), which both end in post(), where a
 * timer delivers them to the delegate. The generation number and the life token tie timers and
 * callbacks to the lister, so that cancel() or destruction silences them. Rows that depend on the
 * recorded request must be made before complete() clears it.
 */
#include "clouds/kit/cloud_lister_base.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>

#include "model/feedback_center.h"
#include "platform/string_table.h"
#include "store/mind_map_search_cache.h"
#include "store/mind_map_search_info.h"

namespace quorvix {

// Both sides of a comparison must pass through here with the same sensitivity, else "Plan" and
// "plan" would not meet in an insensitive lookup.
QString cloudRowKeyText(const QString &value, Qt::CaseSensitivity sensitivity) {
    return sensitivity == Qt::CaseSensitive ? value : value.toCaseFolded();
}

QSet<QString> cloudRowKeys(const FileListItems &items, CloudRowKey key, Qt::CaseSensitivity sensitivity) {
    QSet<QString> keys;
    keys.reserve(items.size());
    for (const FileListItemPtr &item : items)
        keys.insert(cloudRowKeyText(key == CloudRowKey::Path ? item->path() : item->fileName(), sensitivity));
    return keys;
}

FileListItemPtr cloudFolderRow(const QString &id, const QString &name) {
    auto item = std::make_shared<FileListItem>(FileListItemType::Folder);
    item->setPath(id);
    item->setFileName(name);
    return item;
}

FileListItemPtr cloudListedRow(FileListItemType type, const QString &id, const QString &name,
                               const QDateTime &modified, qint64 size, bool offlineAvailable) {
    auto item = std::make_shared<FileListItem>(type);
    item->setPath(id);
    item->setFileName(name);
    item->setModified(modified);
    // A negative size cast directly to quint64 would become enormous: -1 would turn into
    // 18446744073709551615, so it is raised to 0 first.
    item->setSize(quint64(std::max<qint64>(0, size)));
    item->setOfflineAvailable(offlineAvailable);
    return item;
}

FileListItemPtr cloudCachedFileRow(FileListItemType type, const QString &id, const QString &name,
                                   bool offlineAvailable, const QString &cachePath) {
    auto item = std::make_shared<FileListItem>(type);
    item->setPath(id);
    item->setFileName(name);
    item->setOfflineAvailable(offlineAvailable);
    const QFileInfo copy(cachePath);
    // Without a copy on disk, or when the path names a folder, the row keeps the size and date it
    // was constructed with.
    if (!cachePath.isEmpty() && copy.isFile()) {
        item->setSize(quint64(copy.size()));
        item->setModified(copy.lastModified());
    }
    return item;
}

void addCloudSearchHit(MindMapSearchCache &cache, const QString &mapId, const QString &title,
                       bool retitleKnown) {
    MindMapSearchInfoPtr info = cache.get(mapId);
    const bool known = bool(info);
    if (!known)
        info = cache.addSearchInfo(mapId);
    // A known record keeps its title unless retitleKnown is set, while the native match mark below
    // is set in either case.
    if (!known || retitleKnown)
        info->setTitle(title);
    info->setNativeMatch(true);
}

FileListItems cloudSearchMatchRows(MindMapSearchCache &cache, const QString &text, bool fullText) {
    FileListItems items;
    for (const MindMapSearchInfoPtr &info : cache.getSearchMatches(text, fullText)) {
        auto item = std::make_shared<FileListItem>(FileListItemType::MindMap);
        item->setPath(info->mindMapId());
        item->setFileName(info->title());
        items.append(std::move(item));
    }
    sortFileListItems(items, false);
    return items;
}

void showCloudListingError(const QString &reason) {
    FeedbackCenter::feedbackCenter().showEditorNotification(
        localizedString(QStringLiteral("db_directory_listing_error_state_text")), reason, FeedbackStateError);
}

void keepCloudListingError(const QString &reason, const QImage &icon) {
    FeedbackCenter &center = FeedbackCenter::feedbackCenter();
    const QString title = localizedString(QStringLiteral("db_directory_listing_error_state_text"));
    center.showEditorNotification(center.addItemWithTitle(title, reason, FeedbackStateError, icon));
}

CloudListerBase::CloudListerBase(CloudListerDelegate *delegate, CloudListerManner manner) : m_manner(manner) {
    setListerDelegate(delegate);
}

void CloudListerBase::setState(State state) {
    if (state == m_state)
        return;
    // The state is stored before the progress check, so busy() is right even for a lister that
    // shows no progress.
    m_state = state;
    if (!m_manner.showsProgress)
        return;
    switch (state) {
    case State::Listing:
        setProgress(localizedString(QStringLiteral("db_directory_listing_progress")));
        break;
    case State::Searching:
        setProgress(localizedString(QStringLiteral("explorer_search_progress")));
        break;
    case State::Idle:
        setProgress(QString());
        break;
    }
}

void CloudListerBase::cancel() {
    if (m_manner.quietWithoutDelegate)
        setListerDelegate(nullptr);
    m_call.cancel();
    m_call = CloudHttpCall();
    // Answers already posted captured the old number: one posted at generation 3 finds 4 when its
    // timer fires and is dropped.
    ++m_generation;
    clearState();
    setState(State::Idle);
    CloudListerTask::cancel();
}

void CloudListerBase::clearState() {
    m_folderId.clear();
    m_filter = 0;
    m_sortOnDate = false;
    m_searchText.clear();
    m_fullTextSearch = false;
}

void CloudListerBase::loadContentsOfFolderId(const QString &folderId, quint32 typeMask, bool sortOnDate) {
    if (m_manner.quietWithoutDelegate && isCancelled())
        return;
    // This uses answer() and not complete(), because complete() would clear the folder, filter and
    // state of the request still running.
    if (busy()) {
        answer(std::nullopt, folderId, ListerResult::Busy);
        return;
    }
    if (folderId.isEmpty()) {
        answer(std::nullopt, QString(), ListerResult::Error);
        return;
    }
    clearState();
    m_folderId = folderId;
    m_filter = typeMask;
    m_sortOnDate = sortOnDate;
    // The state has not been changed here, so it is still Idle when listFolder() starts.
    listFolder();
}

void CloudListerBase::loadSearchResults(const QString &text, bool fullText) {
    if (m_manner.quietWithoutDelegate && isCancelled())
        return;
    if (busy()) {
        answer(std::nullopt, QString(), ListerResult::Busy);
        return;
    }
    // Clears what an earlier listing left, so that a search does not run with its folder, filter
    // or date order.
    clearState();
    m_searchText = text;
    m_fullTextSearch = fullText;
    search();
}

void CloudListerBase::answer(const std::optional<FileListItems> &items, const QString &folderId,
                             ListerResult result, const std::function<void()> &onDelivery, int delayMs) {
    post(items, folderId, result, false, onDelivery, delayMs);
}

void CloudListerBase::complete(const std::optional<FileListItems> &items, ListerResult result,
                               const std::function<void()> &onDelivery, int delayMs) {
    // Copied first, since clearState() empties m_folderId and the delegate needs it to tell which
    // folder the answer is for.
    const QString folderId = m_folderId;
    clearState();
    // In this case a new request may start before the answer is delivered; the old answer still
    // arrives, because only cancel() changes the generation.
    if (!m_manner.idleOnDelivery)
        setState(State::Idle);
    else if (m_state == State::Idle)
        m_state = State::Listing; // busy until delivered: a request meanwhile is answered Busy
    post(items, folderId, result, true, onDelivery, delayMs);
}

// The items, folder and result are captured by value, so a later request that overwrites the
// members does not alter an answer on its way.
void CloudListerBase::post(const std::optional<FileListItems> &items, const QString &folderId,
                           ListerResult result, bool endsRequest, const std::function<void()> &onDelivery,
                           int delayMs) {
    // Timers of one delay on one receiver fire in the order they were started.
    QTimer::singleShot(delayMs, &m_context,
                       [this, current = currentCheck(), items, folderId, result, endsRequest, onDelivery] {
                           if (!current())
                               return;
                           if (onDelivery)
                               onDelivery();
                           // Idle as the answer arrives, so that the explorer
                           // never sees it idle with an answer still on its way.
                           if (endsRequest && m_manner.idleOnDelivery)
                               setState(State::Idle);
                           // The delegate is looked up at delivery and called last, when the
                           // lister may already be idle, so it can start its next request from
                           // within the call.
                           if (CloudListerDelegate *delegate = listerDelegate())
                               delegate->listerCompleted(items, folderId, result);
                       });
}

void CloudListerBase::completeListing(const std::optional<FileListItems> &items, ListerResult result,
                                      const QString &error) {
    std::function<void()> onDelivery;
    if (!error.isEmpty()) {
        switch (m_manner.errorShown) {
        case CloudListingErrorShown::AtOnce:
            showCloudListingError(error);
            // Shown before the answer is posted, so a later cancel() does not take it back, unlike
            // the two cases below, whose message is dropped with the answer.
            break;
        case CloudListingErrorShown::OnDelivery:
            onDelivery = [error] { showCloudListingError(error); };
            break;
        case CloudListingErrorShown::Kept:
            onDelivery = keepListingError(error);
            break;
        }
    }
    complete(items, result, onDelivery, m_manner.completionDelayMs);
}

std::function<void()> CloudListerBase::keepListingError(const QString &error) const {
    if (error.isEmpty())
        return {};
    // Runs only while the request is current, so while the lister lives.
    return [this, error] { keepCloudListingError(error, listingErrorIcon()); };
}

// Reads the recorded search text, so call it before complete(), which clears that text.
FileListItems CloudListerBase::searchRows(MindMapSearchCache &cache) const {
    return cloudSearchMatchRows(cache, m_searchText, m_fullTextSearch);
}

std::function<bool()> CloudListerBase::currentCheck() const {
    // The token is held weakly so that the check does not prolong it, and is tested first because
    // reading m_generation goes through `this`, which is gone once the lister is destroyed.
    return [this, life = std::weak_ptr<char>(m_life), generation = m_generation] {
        return !life.expired() && generation == m_generation;
    };
}

void CloudListerBase::finishRows(FileListItems &items) const {
    // Added before sorting, so that files not uploaded yet take their place among the listed rows
    // and not at the end.
    appendNewFiles(items);
    sortRows(items);
}

} // namespace quorvix
