/*
 * Shows one cloud service's folders in a list with a toolbar and a path bar, and runs the user's
 * commands on them, in a browsing window or as a picker for a link, image or target folder. The
 * shown folder is the top of a stack of folder ids; refreshListing asks the lister for that
 * folder, or for search results, and listerCompleted puts the answer in the adapter. Nothing is
 * listed while the explorer is inactive, unlinked, locked or already listing, so code that must
 * replace a listing cancels it first. Selecting a map opens it in the editor and the selection
 * follows the map the editor shows, with m_navigationLock breaking the loop between the two. Menu
 * commands chosen while the service or the lister is busy are kept with their row and run in order
 * once both are idle.
 */
#include "explorers/cloud/cloud_explorer.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "base/data_helpers.h"
#include "base/file_name_formatter.h"
#include "base/string_helpers.h"
#include "explorers/base/explorer_alerts.h"
#include "explorers/base/explorer_shell_services.h"
#include "explorers/base/explorer_texts.h"
#include "explorers/browser/explorer_browser_controller.h"
#include "explorers/filelist/file_name_dialog.h"
#include "formats/conversions/mind_map_importer.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "model/custom_image_store.h"
#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "platform/notification_center.h"
#include "platform/user_defaults.h"
#include "store/cloud/cloud_service.h"
#include "store/editor_interface.h"
#include "store/editor_interfaces.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_providers.h"
#include "store/mind_map_storage.h"
#include "window/kit/segmented_control.h"
#include "window/kit/window_images.h"
#include "window/shell/editor_window_document.h"
#include "window/shell/window_notifications.h"

namespace quorvix {

namespace {

// These are the action names respondsToAction accepts besides those of the base class. Accepting a
// name does not enable it: validateUserInterfaceItem decides that for the toolbar, and
// updateContextMenu decides what the context menu offers.
const QStringList &cloudExplorerCommands() {
    static const QStringList commands = {
        QStringLiteral("newDocument"),         QStringLiteral("addFolder"),
        QStringLiteral("rename"),              QStringLiteral("delete"),
        QStringLiteral("duplicate"),           QStringLiteral("moveToFolder"),
        QStringLiteral("canCopyToCloud"),      QStringLiteral("copyToCloud"),
        QStringLiteral("openInAssistantEditor"), QStringLiteral("convert"),
        QStringLiteral("viewDocument"),        QStringLiteral("importDocument"),
        QStringLiteral("importPdf"),           QStringLiteral("makeOfflineAvailable"),
        QStringLiteral("undoOfflineAvailable"), QStringLiteral("synchronize"),
        QStringLiteral("goBack"),              QStringLiteral("toggleShowThumbnails"),
        QStringLiteral("sortListByName"),      QStringLiteral("sortListByDate"),
        QStringLiteral("changeFilterMindMapsOnly"), QStringLiteral("changeFilterAllTypes")};
    return commands;
}

// These types hold outlines that convert() can turn into a native map, so a double click on one
// converts it instead of opening a viewer.
bool isOutlineItemType(FileListItemType type) {
    return type == FileListItemType::Opml || type == FileListItemType::FreeMind;
}

// A PDF counts as viewable here, so a double click shows it, although convert() accepts it too;
// importing its bookmarks is offered by the context menu.
bool isViewableItemType(FileListItemType type) {
    return type == FileListItemType::Image || type == FileListItemType::Pdf || type == FileListItemType::Other;
}

// A name as the cloud will get it: no character file names cannot hold, no
// control or format characters, runs of white space as one space, at most 70
// units, no white space or full stop at either end.
QString cleanCloudFileName(const QString &text) {
    return FileNameFormatter::normalizeString(text);
}

constexpr double CloudBusyNotificationSeconds = 1.5;
constexpr double CloudImportNotificationSeconds = 6;

} // namespace

// ---- creation ----

CloudExplorer::CloudExplorer(int mode, std::shared_ptr<CloudService> service, QObject *parent)
    : MindMapExplorerBase(mode, parent), m_cloudService(std::move(service)) {
    m_searchFilter = QStringLiteral("");
    m_adapter = new FileListAdapter(this, this);
    // m_cloudService is already set by the initializer list, so provider() can be used here; it is
    // still null when no service was given.
    MindMapProvider *own = provider();
    // The adapter has to compare paths by the same case rule as isSameFolderId, or a row and a
    // folder id could disagree about being the same item. Without a provider both ignore case.
    m_adapter->setCaseSensitive(own && own->hasCaseSensitiveIds());
    // When a target folder is being picked, files are there for orientation and are not a possible
    // answer, as selectedBrowserItem returns the folder shown.
    m_adapter->setDisplayFilesGrayed(isFolderTargetExplorerMode(mode));
    m_thumbnails.setUp(m_adapter, mode);
    // The settings are read in loadView, when the concrete class is known.
    if (m_cloudService) {
        NotificationCenter &center = NotificationCenter::defaultCenter();
        // The service's address is passed as the sender, so that another service's changes do not
        // refresh this explorer. The trailing "this" names the owner, by which the destructor
        // removes all these observers in one call.
        const void *sender = m_cloudService.get();
        center.addObserver(
            CloudStateChangeNotification, sender, [this](const Notification &) { cloudStateChanged(); }, this);
        center.addObserver(
            CloudUserTaskChangeNotification, sender, [this](const Notification &) { cloudUserTaskChanged(); },
            this);
        // A saved map waiting for its upload, or one whose upload landed, shows it on its row.
        if (MindMapProvider *own = provider())
            center.addObserver(
                CloudUnsentChangesNotification, own, [this](const Notification &) { m_adapter->repaintRows(); },
                this);
        // A service may have no thumbnail store, and then there is nothing to observe.
        if (const std::shared_ptr<CustomImageStore> thumbnails = m_cloudService->thumbnailImages())
            center.addObserver(
                QStringLiteral("CustomImagesChangedNotification"), thumbnails.get(),
                [this](const Notification &) { thumbnailsChanged(); }, this);
    }
}

// Takes the explorer out of everything that still points to it. Observers go first so that no
// notification can call back into a half-dismantled object; the widgets may be gone already, hence
// the tests before each is detached.
CloudExplorer::~CloudExplorer() {
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
    if (m_observingNetwork)
        NetworkController::instance().unregisterObserver(this);
    m_observingNetwork = false;
    // A lister answer still on its way must not reach a destroyed explorer.
    if (m_lister) {
        m_lister->setListerDelegate(nullptr);
        releaseCloudTask(m_lister);
        m_lister.reset();
    }
    // The search bar may have been handed to another explorer meanwhile, whose claim on it must
    // not be undone.
    if (m_searchBar && m_searchBar->target() == this)
        m_searchBar->setTarget(nullptr);
    if (m_tableView)
        m_tableView->setController(nullptr);
    if (m_breadcrumbBar)
        m_breadcrumbBar->setNavigationListener(nullptr);
    // The menu was made without a parent in menuForEvent, so nothing else deletes it; if no menu
    // was ever made this does nothing.
    delete m_contextMenu;
}

// Gives a borrowed pointer that lives as long as the service keeps its provider. It is null
// without a service, so callers test it.
MindMapProvider *CloudExplorer::provider() const {
    return m_cloudService ? m_cloudService->provider().get() : nullptr;
}

// Gives the id of the map in this window's editor, but only if that map is stored with this
// explorer's own provider; otherwise a null string. In the modes that pick a target folder it is
// null as well unless the caller asks for it.
QString CloudExplorer::shownMapId(bool inFolderTargetModes) const {
    if (!inFolderTargetModes && isFolderTargetExplorerMode(explorerMode()))
        return QString();
    EditorInterface *editor = editorInterface();
    MindMapStorage *storage = editor ? editor->currentStorage() : nullptr;
    MindMapProvider *own = provider();
    return storage && own && storage->provider() == own ? storage->id() : QString();
}

// metaObject() is virtual, so this names the concrete class, and the namespace is cut off:
// "quorvix::CloudExplorer" gives "CloudExplorer". The settings keys and the drag data format are
// built from it, so renaming a class loses its users' stored settings.
QString CloudExplorer::explorerClassName() const {
    QString name = QString::fromLatin1(metaObject()->className());
    return name.section(QStringLiteral("::"), -1);
}

// "/Maps/" and "/maps/" are the same folder unless the provider says its ids are case sensitive.
// Folder answers and change notices are matched to the shown folder through this, not with a plain
// comparison.
bool CloudExplorer::isSameFolderId(const QString &a, const QString &b) const {
    MindMapProvider *own = provider();
    return a.compare(b, own && own->hasCaseSensitiveIds() ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

bool CloudExplorer::isOnline() {
    return NetworkController::online();
}

// ---- settings ----

QString CloudExplorer::showThumbnailsDefaultsKey() const {
    return explorerClassName() + QStringLiteral(".ShowThumbnails");
}

QString CloudExplorer::sortOnDateDefaultsKey() const {
    return explorerClassName() + QStringLiteral(".SortOnDate");
}

QString CloudExplorer::filterAllFileTypesKey() const {
    return explorerClassName() + QStringLiteral(".TypeFilter.ShowAllTypes");
}

// The list is asked for again only when thumbnails are switched on and choose() returns true;
// switching them off needs no new data from the service.
void CloudExplorer::setShowThumbnails(bool show) {
    if (m_thumbnails.choose(show, showThumbnailsDefaultsKey()) && show)
        refreshListing();
}

void CloudExplorer::setSortOnDate(bool onDate) {
    if (onDate == m_sortOnDate)
        return;
    m_sortOnDate = onDate;
    UserDefaults::standardUserDefaults().setBool(sortOnDateDefaultsKey(), onDate);
    // A folder's rows are the lister's items in the other order: they are
    // re-ordered where they stand, with the selection and the current row's
    // place on screen kept, rather than listed again. Search results, a
    // listing on its way and an empty list go through the lister.
    if (m_searchFilter.isEmpty() && !m_adapter->isSearching() && !listerBusy() && m_adapter->rowCount() > 0) {
        m_adapter->sortItems(onDate);
        return;
    }
    // A folder's listing on its way comes in the order it was asked for.
    m_sortWhenListed = listerBusy() && m_searchFilter.isEmpty();
    // While the lister is busy this call returns at once, so the flag set above survives until
    // showListerResult sorts the answer. Otherwise the flag is false and the new listing is asked
    // for in the new order.
    refreshListing();
}

void CloudExplorer::setFilterAllFileTypes(bool all) {
    if (all == m_filterAllFileTypes)
        return;
    m_filterAllFileTypes = all;
    UserDefaults::standardUserDefaults().setBool(filterAllFileTypesKey(), all);
    refreshListing();
}

// Decides which item types the lister is asked for. Link and image pickers need a fixed set
// whatever the user's filter says; browsing and the target folder modes follow the stored filter.
// The sets are wider than what may be picked, which pickableSelectedItem narrows down.
quint32 CloudExplorer::getFileListItemTypeFilter() const {
    switch (explorerMode()) {
    case ExplorerModeDocumentLink:
    case ExplorerModeCloudImage:
        return FileListAllButMapsMask;
    case ExplorerModeMapLink:
        return FileListFoldersAndMapsMask;
    default:
        return m_filterAllFileTypes ? FileListAllTypesMask : FileListFoldersAndMapsMask;
    }
}

// ---- view ----

QWidget *CloudExplorer::loadView() {
    // The settings under the concrete class's keys.
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    m_thumbnails.read(showThumbnailsDefaultsKey());
    // With nothing stored yet the list is sorted by name, while the filter below starts out
    // showing all types; that is why its test is the other way round.
    m_sortOnDate = defaults.hasStoredValue(sortOnDateDefaultsKey()) && defaults.boolForKey(sortOnDateDefaultsKey());
    m_filterAllFileTypes = !defaults.hasStoredValue(filterAllFileTypesKey()) ||
                           defaults.boolForKey(filterAllFileTypesKey());

    // m_breadcrumbBar is set inside this builder and used further down without a null test, so
    // makeFileListColumn has to have run it by the time it returns.
    const FileListColumn column =
        makeFileListColumn(QStringLiteral("cloudExplorer"), m_adapter, this, [this](QWidget *parent) {
            m_pathContainer = new ToolbarBackground(parent);
            m_pathContainer->setObjectName(QStringLiteral("cloudExplorerPathContainer"));
            auto *pathLayout = new QHBoxLayout(m_pathContainer);
            pathLayout->setContentsMargins(4, 3, 4, 3);
            m_breadcrumbBar = new BreadcrumbBar(m_pathContainer);
            m_breadcrumbBar->setFixedHeight(20);
            pathLayout->addWidget(m_breadcrumbBar);
            m_busyMark = new QLabel(explorerText("explorer_busy_mark"), m_pathContainer);
            m_busyMark->setObjectName(QStringLiteral("cloudExplorerBusyMark"));
            m_busyMark->setTextFormat(Qt::PlainText);
            m_busyMark->setToolTip(explorerText("explorer_busy_mark_tooltip"));
            m_busyMark->setForegroundRole(QPalette::PlaceholderText);
            m_busyMark->hide();
            pathLayout->addWidget(m_busyMark);
            m_pathContainer->setFixedHeight(26);
            return m_pathContainer;
        });
    QWidget *view = column.view;
    m_toolbar = column.toolbar;
    m_tableView = column.table;
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (MindMapProvider *own = provider()) {
        setEmptyText(own->cloudDisconnectedStateString());
        m_breadcrumbBar->setRootImage(own->iconImage());
        m_breadcrumbBar->setRootCaption(own->title());
    }
    // From here on the bar holds a plain pointer to this explorer, which the destructor takes
    // back.
    m_breadcrumbBar->setNavigationListener(this);
    setupToolbar();
    // Only the browsing list can be dragged from and edited in place. A picker's list is
    // read-only, so that choosing an item can never rename it.
    if (explorerMode() == ExplorerModeBrowsing) {
        m_adapter->setDragDataFormat(QStringLiteral("com.fenwrightlabs.quorvix.%1.DataType").arg(explorerClassName()));
    } else {
        m_adapter->setReadOnly(true);
        m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    // The connection is to the table's present selection model. QTableView and its relatives make
    // a new one when a model is set, so this must stay after the table has got its adapter.
    connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableViewSelectionDidChange(); });
    connect(m_tableView, &QAbstractItemView::doubleClicked, this, [this] { tableViewDoubleClicked(); });
    // No sender is given, so changes of maps in other windows arrive too; currentMindMapChanged
    // sorts those out.
    NotificationCenter::defaultCenter().addObserver(
        AfterChangingMindMapNotification, nullptr,
        [this](const Notification &note) { currentMindMapChanged(note.object); }, this);
    // A change of state makes refreshCloudState rebuild the whole view, listing included. If the
    // state is the one already known it does nothing, and the listing has to be asked for here.
    const CloudServiceState before = m_cloudState;
    refreshCloudState();
    if (before == m_cloudState)
        refreshListing();
    return view;
}

// Browsing gets the command strip and a separate synchronize segment, the pickers just a button to
// go up. The segments carry action names: windowDidUpdate has them validated by
// validateUserInterfaceItem, and a click ends in performAction. m_syncItem stays unset in the
// pickers.
void CloudExplorer::setupToolbar() {
    auto segment = [this](const char *image, const char *system, const QString &tip, const char *action) {
        return stripSegment(image, system, tip, action, this);
    };
    QList<SegmentedControlItem *> items;
    if (explorerMode() == ExplorerModeBrowsing) {
        m_commandItem = addCommandSegments(
            {segment("create_document", "document-new", explorerText("action_add"), "newDocument"),
             segment("move_to_folder", "folder-move", explorerText("action_move_to_folder"), "moveToFolder"),
             segment("cloud_upload", "document-send", explorerText("map_list_copy_to_cloud"), "canCopyToCloud"),
             segment("new_window", "window-new", explorerText("action_open_in_new_window"), "openInAssistantEditor"),
             segment("delete", "user-trash", explorerText("action_delete"), "delete")},
            m_toolbar, QStringLiteral("cloudExplorer"),
            {{"action_new_mindmap", "newDocument"},
             {"map_list_clone_map_condensed", "duplicate"},
             {"action_add_folder", "addFolder"}});
        MindMapProvider *own = provider();
        m_syncItem = new SegmentedControlItem(
            {segment("cloud_sync_16", "view-refresh", own ? own->actionSynchronizeWithCloudString() : QString(),
                     "synchronize")},
            m_toolbar);
        m_syncItem->segmentedControl()->setObjectName(QStringLiteral("cloudExplorerSyncSegment"));
        items = {m_commandItem.data(), m_syncItem.data()};
    } else {
        m_commandItem = new SegmentedControlItem({segment("go_back", "go-previous", explorerText("db_up"), "goBack")},
                                                 m_toolbar);
        m_commandItem->segmentedControl()->setObjectName(QStringLiteral("cloudExplorerBackSegment"));
        items = {m_commandItem.data()};
    }
    // A toolbar without any height has nothing to show and is hidden rather than kept as an empty
    // strip.
    const double height = m_toolbar->addSegmentedControlItems(items);
    if (height <= 0)
        m_toolbar->hide();
    else
        m_toolbar->setFixedHeight(int(height));
    if (m_toolbar->layoutDirection() == Qt::RightToLeft)
        m_toolbar->setMirrored(true);
}

QString CloudExplorer::emptyText() const {
    return m_emptyText;
}

// The text is kept in a field as well, because the state can change before the table exists.
void CloudExplorer::setEmptyText(const QString &text) {
    m_emptyText = text;
    if (m_tableView)
        m_tableView->setEmptyText(text);
}

// ---- service state ----

void CloudExplorer::cloudStateChanged() {
    refreshCloudState();
    windowDidUpdate();
}

// The end of a user task is one of the two moments at which kept commands may become runnable; the
// other is the end of a listing. When none are kept, scheduling does nothing.
void CloudExplorer::cloudUserTaskChanged() {
    windowDidUpdate();
    schedulePendingCommands();
}

// Takes over the service's state and rebuilds the view only if it differs from the last one seen,
// so repeated notices cost nothing. Both fields are set before performCloudStateChanged, because
// refreshListing and updateSearchField read m_cloudLinked.
void CloudExplorer::refreshCloudState() {
    if (!m_cloudService)
        return;
    const CloudServiceState state = m_cloudService->cloudServiceState();
    if (state == m_cloudState)
        return;
    m_cloudState = state;
    m_cloudLinked = state == CloudServiceState::Ready;
    performCloudStateChanged();
}

// Drops everything that belonged to the former state and builds up the view for m_cloudState. It
// may be called again for the same state, as onActivated does, and then starts over from the
// folder of the open map.
void CloudExplorer::performCloudStateChanged() {
    // Kept commands were chosen for rows and a folder that are gone now.
    m_pendingCommands.clear();
    // The lister is stopped before the stack is emptied: an old answer would find no matching
    // folder, and a busy lister would make the refreshListing below return without listing.
    cancelLister();
    m_pathStack.clear();
    if (m_breadcrumbBar)
        m_breadcrumbBar->setPathItems({});
    m_adapter->removeAllObjects();
    cancelSearchFilter();
    MindMapProvider *own = provider();
    switch (m_cloudState) {
    case CloudServiceState::Initializing:
        setEmptyText(explorerText("cloud_initializing_progress"));
        updateSearchField();
        break;
    case CloudServiceState::Ready:
        updateSearchField();
        setEmptyText(explorerText("map_list_empty_folder"));
        // The stack has to be filled before the listing is asked for, since refreshListing does
        // nothing with an empty one.
        rebuildStackForCurrentMindMap();
        refreshListing();
        break;
    default:
        setEmptyText(own ? own->cloudDisconnectedStateString() : QString());
        updateSearchField();
        break;
    }
}

// If instantiateLister gives nothing, the place counts as searchable: search is called unavailable
// only when a lister says so.
bool CloudExplorer::canSearch() {
    // The first lister is made when first needed: the hook belongs to the concrete class.
    if (!m_lister)
        m_lister = instantiateLister();
    return !m_lister || m_lister->canSearch();
}

void CloudExplorer::updateSearchField() {
    if (!m_searchBar)
        return;
    // A place whose service cannot search says so, rather than offering a
    // field whose every search fails.
    const bool searchable = canSearch();
    MindMapProvider *own = provider();
    m_searchBar->setUnavailableText(
        searchable ? QString()
                   : explorerFormat("explorer_search_not_available", {own ? displayTitle(own->title()) : QString()}));
    // The field needs both a linked service and a lister that can search. A service that is merely
    // unlinked disables it without the explanation set above.
    m_searchBar->setEnabled(m_cloudLinked && searchable);
}

// ---- activation ----

void CloudExplorer::onActivated() {
    // The base class and the search reset may both ask for a listing. The lock makes
    // refreshListing return at once meanwhile, so that the list is built once, at the end, from a
    // settled state.
    ++m_refreshLock;
    MindMapExplorerBase::onActivated();
    cancelSearchFilter();
    --m_refreshLock;
    // The flag keeps repeated activation from registering this observer twice.
    if (!m_observingNetwork) {
        NetworkController::instance().registerObserver(this);
        m_observingNetwork = true;
    }
    refreshCloudState();
    // The call above does nothing when the state is unchanged. This one rebuilds the path and the
    // list regardless, because onDeactivated cancelled the lister and another map may have been
    // opened since.
    performCloudStateChanged();
}

// An inactive explorer neither waits for a listing nor follows the network; onActivated sets up
// both again.
void CloudExplorer::onDeactivated() {
    MindMapExplorerBase::onDeactivated();
    cancelLister();
    if (m_observingNetwork)
        NetworkController::instance().unregisterObserver(this);
    m_observingNetwork = false;
}

// Lists again, since what can be shown and done differs with the network. A move cannot be carried
// out offline, so an open move picker is ended with a null selection, and moveToFolder ignores an
// empty target.
void CloudExplorer::onlineStateChanged(bool online) {
    if (!active())
        return;
    cancelSearchFilter();
    refreshListing();
    if (!online && explorerMode() == ExplorerModeMoveTarget)
        if (MindMapBrowserDelegate *delegate = browserDelegate())
            delegate->endBrowserWithSelection(QString());
}

// ---- lister ----

bool CloudExplorer::listerBusy() const {
    return m_lister && m_lister->busy();
}

// Stops the current listing or search so that a new one can start at once. A lister that cannot be
// used again after a cancel is replaced, so that listerBusy() asks the new one; the delegate stays
// unset until refreshListing sets it.
void CloudExplorer::cancelLister() {
    if (!m_lister)
        return;
    // Nothing more of its answers reaches this explorer.
    m_relistWhenListed = false;
    // The delegate is taken away before cancel(), as otherwise a report made while cancelling
    // would come back into this explorer.
    m_lister->setListerDelegate(nullptr);
    m_lister->cancel();
    if (!m_lister->isReusableAfterCancel()) {
        releaseCloudTask(m_lister);
        m_lister = instantiateLister();
    }
}

// Receives each report of the lister: shows it first, then deals with what had to wait for it. A
// listing begun within showListerResult clears m_relistWhenListed, so the check that follows does
// not ask for the same thing again.
void CloudExplorer::listerCompleted(const std::optional<FileListItems> &items, const QString &folderId,
                                    ListerResult result) {
    showListerResult(items, folderId, result);
    // A change announced while this listing was on its way: listed again once
    // the last answer is in, from the event loop rather than within the lister's report.
    if (m_relistWhenListed && result != ListerResult::Interim && result != ListerResult::Busy) {
        m_relistWhenListed = false;
        QTimer::singleShot(0, this, [this] { refreshListing(); });
    }
    // The listing is in (or another began): the toolbar and the mark follow,
    // and commands kept meanwhile run once nothing else is under way.
    windowDidUpdate();
    schedulePendingCommands();
}

// Works in two steps. Search reports belong to no folder and are handled first; the remaining ones
// count only if their folder is still the top of the stack, and the second switch then shows them
// or the error.
void CloudExplorer::showListerResult(const std::optional<FileListItems> &items, const QString &folderId,
                                     ListerResult result) {
    switch (result) {
    case ListerResult::SearchResults:
        if (m_breadcrumbBar) {
            m_breadcrumbBar->setPathItems(getSearchPathItems());
            m_breadcrumbBar->setEnabled(false);
        }
        setEmptyText(explorerText("map_list_no_search_matches"));
        m_adapter->assignItems(items.value_or(FileListItems()), true);
        selectCurrentMindMap();
        return;
    case ListerResult::SearchError:
        setEmptyText(explorerText("explorer_search_error"));
        m_adapter->assignItems(FileListItems(), true);
        return;
    // Nothing was answered, so the list and its text stay as they are.
    case ListerResult::Busy:
        return;
    default:
        break;
    }
    if (!isSameFolderId(folderId, pathStackTop())) {
        // An answer for a folder no longer shown: list the folder shown.
        setEmptyText(explorerText("db_directory_listing_error_state_text"));
        m_adapter->removeAllObjects();
        refreshListing();
        return;
    }
    switch (result) {
    // An offline answer with items is a usable copy and is shown like an online one. Without items
    // there is nothing to show for this folder, and the explorer goes back to the one above.
    case ListerResult::Offline:
        if (!items) {
            showListingError(true);
            return;
        }
        [[fallthrough]];
    case ListerResult::Online:
    case ListerResult::Interim:
        if (m_breadcrumbBar) {
            m_breadcrumbBar->setPathItems(getBreadcrumbPathItems(pathStackTop()));
            m_breadcrumbBar->setEnabled(true);
        }
        setEmptyText(explorerText("map_list_empty_folder"));
        // Rows kept from the listing before (the same folder listed again)
        // keep the user's selection; new rows select the open map.
        if (m_adapter->assignItems(items.value_or(FileListItems()), false) ==
                FileListAdapter::Assignment::Replaced ||
            !m_tableView || !m_tableView->selectionModel()->hasSelection())
            selectCurrentMindMap();
        // The flag was set by setSortOnDate while this listing was on its way. Say it was asked
        // for by name and the user then chose date: the interim rows are sorted by date and the
        // flag stays set, the online rows are sorted too and the flag is cleared.
        if (m_sortWhenListed) {
            m_adapter->sortItems(m_sortOnDate);
            m_sortWhenListed = result == ListerResult::Interim; // the online answer follows
        }
        return;
    // The folder no longer exists, so staying in it makes no sense. Other failures, handled below,
    // keep the folder so that it can be listed again.
    case ListerResult::NotFound:
        showListingError(true);
        return;
    default:
        showListingError(false);
        return;
    }
}

// Empties the list under an error text and, if asked, returns to the folder above. In the
// outermost folder popPath does nothing, so there the error text stays visible.
void CloudExplorer::showListingError(bool popAfterwards) {
    setEmptyText(explorerText("db_directory_listing_error_state_text"));
    m_adapter->removeAllObjects();
    if (popAfterwards)
        popPath();
}

// Lets an explorer follow its service's notice that a folder changed: name is the notification,
// userInfoKey the entry of its user info that holds the folder's id. The observer is owned by this
// explorer and goes with it.
void CloudExplorer::observeFolderChangedNotification(const QString &name, const QString &userInfoKey) {
    NotificationCenter::defaultCenter().addObserver(
        name, m_cloudService.get(),
        [this, userInfoKey](const Notification &note) { folderChanged(note.userInfo.value(userInfoKey).toString()); },
        this);
}

// Without a search only a change of the shown folder matters. Search results can come from other
// folders, so during a search a change in any folder lists again.
void CloudExplorer::folderChanged(const QString &folderId) {
    if (!active() || (m_searchFilter.isEmpty() && !isSameFolderId(folderId, pathStackTop())))
        return;
    // The answer on its way may have been read before the change: the list is
    // asked for again once it is in.
    if (listerBusy()) {
        m_relistWhenListed = true;
        return;
    }
    refreshListing();
}

// ---- path stack ----

bool CloudExplorer::canChangePathStack() const {
    return !listerBusy() && m_cloudLinked && m_searchFilter.isEmpty();
}

void CloudExplorer::pushPath(const QString &folderId) {
    if (!canChangePathStack())
        return;
    m_pathStack << folderId;
    refreshListing();
}

// The first entry is the outermost folder and is never removed: with one entry left there is
// nothing above it.
void CloudExplorer::popPath() {
    if (m_pathStack.size() < 2 || !canChangePathStack())
        return;
    m_pathStack.removeLast();
    refreshListing();
}

// The one place where a listing or search is started. It returns without doing anything, and
// without remembering the request, if the explorer is inactive, unlinked, already listing or
// locked; callers that cannot lose a request cancel the lister first or set m_relistWhenListed.
void CloudExplorer::refreshListing() {
    if (!active() || !m_cloudLinked || listerBusy() || m_refreshLock > 0)
        return;
    m_sortWhenListed = false; // asked in the order set now
    m_relistWhenListed = false; // this listing is asked after any change announced so far
    // The first lister is made when first needed: the hook belongs to the concrete class.
    if (!m_lister)
        m_lister = instantiateLister();
    if (!m_lister)
        return;
    m_lister->setListerDelegate(this);
    // Remembers the text this request is made with, so that searchFilterChanged can tell whether
    // the answer on its way still fits the field.
    m_listedFilter = m_searchFilter;
    if (!m_searchFilter.isEmpty()) {
        if (m_breadcrumbBar) {
            m_breadcrumbBar->setPathItems(getSearchPathItems());
            m_breadcrumbBar->setEnabled(false);
        }
        setEmptyText(explorerText("explorer_search_progress"));
        m_adapter->removeAllObjects();
        m_lister->loadSearchResults(m_searchFilter, m_searchBar && m_searchBar->fullTextSearch());
        windowDidUpdate();
        return;
    }
    // There is no folder to show until rebuildStackForCurrentMindMap has filled the stack.
    if (m_pathStack.isEmpty())
        return;
    const QString folder = pathStackTop();
    // The bar shows the new folder before the answer is in, and is enabled again because a search
    // may have disabled it.
    if (m_breadcrumbBar) {
        m_breadcrumbBar->setPathItems(getBreadcrumbPathItems(folder));
        m_breadcrumbBar->setEnabled(true);
    }
    setEmptyText(explorerText("db_directory_listing_progress"));
    m_adapter->removeAllObjects();
    m_lister->loadContentsOfFolderId(folder, getFileListItemTypeFilter(), m_sortOnDate);
    // Segments that need the list are disabled while it is on its way.
    windowDidUpdate();
}

// The entry has a null path and leads nowhere; the bar is also disabled while it is shown.
BreadcrumbBarPathItems CloudExplorer::getSearchPathItems() const {
    return {BreadcrumbBarPathItem{explorerText("map_list_search_results"), QString()}};
}

// ---- search ----

void CloudExplorer::searchBarChanged(bool replaced) {
    if (replaced)
        cancelSearchFilter();
    updateSearchField();
}

void CloudExplorer::searchFilterChanged() {
    // The list shows what the field says: an answer still on its way for
    // another text (or for another scope) is dropped, not shown under this one.
    if (listerBusy() && (m_searchFilter != m_listedFilter || !m_searchFilter.isEmpty()))
        cancelLister();
    refreshListing();
}

// ---- the picker ----

QString CloudExplorer::selectedBrowserItem() const {
    if (explorerMode() == ExplorerModeCopyTarget || explorerMode() == ExplorerModeMoveTarget)
        return pathStackTop();
    const FileListItemPtr item = pickableSelectedItem();
    return item ? item->path() : QString();
}

// Gives the selected item only if it suits what is being picked; a folder never does. Modes that
// pick no item get null.
FileListItemPtr CloudExplorer::pickableSelectedItem() const {
    const FileListItemPtr item = selectedFileListItem();
    if (!item)
        return nullptr;
    switch (explorerMode()) {
    case ExplorerModeDocumentLink:
        return !item->isDirectory() ? item : nullptr;
    case ExplorerModeCloudImage:
        return item->type() == FileListItemType::Image ? item : nullptr;
    case ExplorerModeMapLink:
        return item->isQvrxMindMap() ? item : nullptr;
    default:
        return nullptr;
    }
}

// ---- thumbnails ----

void CloudExplorer::fetchThumbnail(const FileListItemPtr &item) {
    if (!m_thumbnails.shown() || !item || !item->isQvrxMindMap() || !item->thumbnail().isNull() ||
        item->thumbnailUnavailable() || !m_cloudService)
        return;
    // The fetch can add an image to the store and so cause its change notice. With the lock raised
    // thumbnailsChanged ignores that notice; otherwise each fetch could invalidate the thumbnails
    // and start the next one.
    ++m_refreshLock;
    const QImage thumbnail = m_cloudService->getThumbnailForFileId(item->path());
    item->setThumbnail(thumbnail);
    if (thumbnail.isNull())
        item->setThumbnailUnavailable(true);
    --m_refreshLock;
}

bool CloudExplorer::hasUnsentChanges(const FileListItemPtr &item) {
    return m_cloudService && item && !item->isDirectory() && m_cloudService->hasUnsentChanges(item->path());
}

void CloudExplorer::thumbnailsChanged() {
    if (m_refreshLock > 0)
        return; // our own fetch
    if (active() && !listerBusy() && m_thumbnails.shown())
        m_adapter->invalidateThumbnails();
    else
        m_adapter->setThumbnailsOutdated(); // the next listing fetches them again
}

// ---- following the open map ----

FileListItemPtr CloudExplorer::selectedFileListItem() const {
    if (m_commandTarget)
        return m_commandTarget;
    if (listerBusy())
        return nullptr;
    return selectedRowItem();
}

// The selected row as it stands, also while the lister is busy. The context menus use this,
// because a command chosen from them can wait.
FileListItemPtr CloudExplorer::selectedRowItem() const {
    if (!m_cloudLinked || !m_tableView)
        return nullptr;
    const QModelIndexList rows = m_tableView->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return nullptr;
    return m_adapter->itemAt(rows.first().row());
}

FileListItemPtr CloudExplorer::selectedMindMapItem() const {
    const FileListItemPtr item = selectedFileListItem();
    return item && item->isQvrxMindMap() ? item : nullptr;
}

// Selects one row and scrolls to it; a negative row clears the selection. Either may end in
// tableViewSelectionDidChange, which opens a selected map, so callers that do not want that set
// m_navigationLock first.
void CloudExplorer::selectRow(int row) {
    if (!m_tableView)
        return;
    QItemSelectionModel *selection = m_tableView->selectionModel();
    if (row < 0) {
        selection->clearSelection();
        return;
    }
    const QModelIndex index = m_adapter->index(row);
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_tableView->scrollTo(index);
}

// Makes the selection follow the editor: selects the row of the map it shows, if that map belongs
// to this provider. In the target folder modes the selection is left alone.
void CloudExplorer::selectCurrentMindMap() {
    if (isFolderTargetExplorerMode(explorerMode()) || !m_tableView)
        return;
    EditorInterface *editor = editorInterface();
    MindMapStorage *storage = editor ? editor->currentStorage() : nullptr;
    MindMapProvider *own = provider();
    if (!storage || !own || storage->provider() != own)
        return;
    const FileListItems &items = m_adapter->items();
    for (int row = 0; row < items.size(); ++row)
        if (m_adapter->sourcePathIsEqualToPath(items[row]->path(), storage->id())) {
            // Without the lock, selecting the row would ask the editor to open the map it already
            // shows.
            m_navigationLock = true;
            selectRow(row);
            m_navigationLock = false;
            return;
        }
    // The open map is not in this list, so a selected map would wrongly look like the open one and
    // is deselected. A selected folder or other file makes no such claim and stays selected.
    if (selectedMindMapItem()) {
        m_navigationLock = true;
        selectRow(-1);
        m_navigationLock = false;
    }
}

void CloudExplorer::currentMindMapChanged(const void *sender) {
    if (!isViewLoaded() || !active() || explorerMode() != ExplorerModeBrowsing ||
        m_cloudState != CloudServiceState::Ready)
        return;
    // Only this window's editor counts.
    EditorWindowDocument *document = windowDocument();
    // Casting to const void * gives the address of the complete object. A class with several bases
    // can have different addresses for its parts, and a plain pointer comparison could then miss
    // the match with the sender.
    if (!document || dynamic_cast<const void *>(document) != sender)
        return;
    selectCurrentMindMap();
}

// In browsing, selecting a map is what opens it. In the pickers a selection merely updates the
// toolbar.
void CloudExplorer::tableViewSelectionDidChange() {
    // Segments that act on the selection follow it.
    windowDidUpdate();
    if (explorerMode() != ExplorerModeBrowsing || m_navigationLock)
        return;
    // Opening a map can move the selection again; the lock keeps such a change from opening
    // another one.
    m_navigationLock = true;
    if (const FileListItemPtr map = selectedMindMapItem()) {
        EditorInterface *editor = editorInterface();
        MindMapProvider *own = provider();
        if (editor && own)
            editor->asyncOpenMindMap(providerIdForType(own->type()), map->path(), QVariant());
    }
    m_navigationLock = false;
}

// Goes into a folder, converts an outline or shows a document. A native map needs nothing here,
// since selecting it has opened it already.
void CloudExplorer::tableViewDoubleClicked() {
    const FileListItemPtr item = selectedFileListItem();
    if (!item)
        return;
    if (item->isDirectory())
        pushPath(item->path());
    else if (isOutlineItemType(item->type()))
        convert();
    else if (isViewableItemType(item->type()))
        viewDocument();
}

void CloudExplorer::tableViewMoveLeft(QObject *) {
    popPath();
}

void CloudExplorer::tableViewEnterKeyDown(QObject *) {
    const FileListItemPtr item = selectedFileListItem();
    if (item && item->isDirectory())
        pushPath(item->path());
}

// ---- the file list's questions ----

bool CloudExplorer::isIdle() const {
    return m_cloudLinked && !listerBusy() && m_cloudService && !m_cloudService->isUserTaskBusy();
}

bool CloudExplorer::allowInplaceEditing() {
    return isIdle() && isOnline();
}

// Renames from an edit made in the list. The extension is taken off before cleaning and put back
// after it, so that shortening or trimming the name cannot damage it. For "Plan.opml" both "Trip"
// and "Trip.opml" give "Trip.opml"; a folder's name is taken whole.
void CloudExplorer::renameFileItem(const FileListItemPtr &item, const QString &newName) {
    if (!item || !m_cloudService || !allowInplaceEditing())
        return;
    QString name = newName;
    QString extension;
    if (!item->isDirectory()) {
        extension = QFileInfo(item->fileName()).suffix();
        if (!extension.isEmpty() && name.endsWith(QLatin1Char('.') + extension))
            name.chop(extension.size() + 1);
    }
    name = cleanCloudFileName(name);
    if (name.isEmpty())
        return;
    if (!extension.isEmpty())
        name += QLatin1Char('.') + extension;
    // An edit that changes nothing is not sent to the service.
    if (name == item->fileName())
        return;
    m_cloudService->renameFile(item->path(), item->isDirectory(), item->fileName(), name, pathStackTop());
}

// Returns true when the move is accepted, not when it is done. The paths are copied now, because
// by the time the command runs another folder may be shown; the conditions are tested again then
// for the same reason.
bool CloudExplorer::moveSourceItem(const FileListItemPtr &item, const FileListItemPtr &folder) {
    if (!item || !folder || !folder->isDirectory() || !m_cloudService || !isOnline())
        return false;
    // The press that started the drag may have opened the map: the move
    // waits for that download instead of being dropped.
    const QString path = item->path();
    const bool isFolder = item->isDirectory();
    const QString from = pathStackTop();
    const QString to = folder->path();
    runCommand(item, [this, path, isFolder, from, to] {
        if (!m_cloudService || !isOnline() || m_cloudService->isUserTaskBusy())
            return;
        // Unsaved edits are written while the map still has its old path.
        lockedCommitEditor();
        m_cloudService->moveFile(path, isFolder, from, to);
    });
    return true;
}

// An image from this cloud can be dragged only if the map in the editor is stored with the same
// provider.
bool CloudExplorer::allowCloudImageDrag() {
    EditorInterface *editor = editorInterface();
    MindMapStorage *storage = editor ? editor->currentStorage() : nullptr;
    return storage && provider() && storage->provider() == provider();
}

// ---- commands ----

void CloudExplorer::windowDidUpdate() {
    if (m_toolbar)
        m_toolbar->validateSegmentedControlItems();
    updateBusyMark();
}

void CloudExplorer::updateBusyMark() {
    if (!m_busyMark)
        return;
    const bool working = m_cloudLinked && (listerBusy() || (m_cloudService && m_cloudService->isUserTaskBusy()));
    // Kept commands also show the mark, so that a click that could not be carried out at once is
    // seen to have been taken.
    m_busyMark->setVisible(working || !m_pendingCommands.isEmpty());
}

// Runs the command at once if the explorer is idle, else keeps it. If Delete is chosen while that
// row's map is still downloading, it is kept; the end of the task reaches cloudUserTaskChanged, a
// later turn runs it, and deleteItem finds its row in m_commandTarget.
void CloudExplorer::runCommand(const FileListItemPtr &item, const std::function<void()> &command) {
    // The target is set just for the duration of the command, and the copy of the pointer stays
    // with the command after the list has dropped its rows. With a null item the command falls
    // back to the selection.
    auto bound = [this, item, command] {
        m_commandTarget = item;
        command();
        m_commandTarget.reset();
    };
    // Unlinked, nothing is under way that could end: the command's own guards decide.
    if ((isIdle() || !m_cloudLinked || !m_cloudService) && m_pendingCommands.isEmpty()) {
        bound();
        return;
    }
    m_pendingCommands << bound;
    updateBusyMark();
    schedulePendingCommands();
}

void CloudExplorer::schedulePendingCommands() {
    if (m_pendingCommands.isEmpty() || m_pendingScheduled)
        return;
    // On a later turn: the work that ended is finished with first.
    m_pendingScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_pendingScheduled = false;
        runPendingCommands();
    });
}

void CloudExplorer::runPendingCommands() {
    // One at a time: a command that starts work of its own keeps the rest waiting.
    while (!m_pendingCommands.isEmpty() && isIdle())
        m_pendingCommands.takeFirst()();
    windowDidUpdate();
}

bool CloudExplorer::isMenuCommand(const QString &action) const {
    // The view settings apply at once; everything else acts on the cloud.
    static const QStringList settings = {QStringLiteral("toggleShowThumbnails"), QStringLiteral("sortListByName"),
                                         QStringLiteral("sortListByDate"),
                                         QStringLiteral("changeFilterMindMapsOnly"),
                                         QStringLiteral("changeFilterAllTypes")};
    return !settings.contains(action);
}

bool CloudExplorer::respondsToAction(const QString &action) const {
    return cloudExplorerCommands().contains(action) || MindMapExplorerBase::respondsToAction(action);
}

// Decides whether a toolbar or menu item is enabled, and sets the mark of those that show a
// choice. The order matters: the thumbnail setting and goBack are settled before the test that
// refuses the rest while the service works. Names not handled here, such as rename, come out
// disabled.
bool CloudExplorer::validateUserInterfaceItem(UIValidator &item) {
    const QString &action = item.action();
    if (action == QLatin1String("toggleShowThumbnails"))
        return m_thumbnails.validateToggle(item);
    const bool searching = !m_searchFilter.isEmpty();
    // In a picker going up is the only command.
    if (explorerMode() != ExplorerModeBrowsing)
        return action == QLatin1String("goBack") && !searching && m_cloudLinked && m_pathStack.size() >= 2 &&
               !listerBusy();
    if (action == QLatin1String("goBack"))
        return !searching && !listerBusy() && m_pathStack.size() >= 2;
    // From here on all commands need a shown folder and a service at rest. Kept commands do not
    // pass through here; the context menu starts them through runCommand.
    if (!m_cloudService || m_cloudService->isUserTaskBusy() || listerBusy() || m_pathStack.isEmpty())
        return false;
    const FolderCapabilities capabilities = folderCapabilities();
    const FileListItemPtr selected = selectedFileListItem();
    const bool mapSelected = selected && selected->isQvrxMindMap();
    const bool online = isOnline();
    if (action == QLatin1String("newDocument"))
        return (capabilities & FolderCanCreateMap) && !searching;
    if (action == QLatin1String("importDocument"))
        return (capabilities & FolderCanImport) && !searching;
    if (action == QLatin1String("canCopyToCloud"))
        return (capabilities & FolderCanCopyToCloud) && mapSelected;
    if (action == QLatin1String("duplicate"))
        return (capabilities & FolderCanDuplicate) && mapSelected;
    if (action == QLatin1String("openInAssistantEditor"))
        return mapSelected;
    if (action == QLatin1String("synchronize"))
        return online && !searching;
    if (action == QLatin1String("addFolder"))
        return online && (capabilities & FolderCanAddFolder) && !searching;
    if (action == QLatin1String("delete"))
        return online && (capabilities & FolderCanDelete) && selected;
    if (action == QLatin1String("moveToFolder"))
        return online && (capabilities & FolderCanMove) && selected;
    if (action == QLatin1String("sortListByName") || action == QLatin1String("sortListByDate")) {
        // An item is marked when the setting agrees with its own meaning. With m_sortOnDate false,
        // the name item compares false with false and is marked; the date item compares false with
        // true and is not.
        item.setState(m_sortOnDate == (action == QLatin1String("sortListByDate")));
        return true;
    }
    if (action == QLatin1String("changeFilterMindMapsOnly") || action == QLatin1String("changeFilterAllTypes")) {
        item.setState(m_filterAllFileTypes == (action == QLatin1String("changeFilterAllTypes")));
        return true;
    }
    return false;
}

// Runs an action by name, for the toolbar as well as the context menu. Names this class does not
// handle itself, such as newDocument or rename, go to the base class, and only in browsing mode.
void CloudExplorer::performAction(const QString &action, qint64 tag, QAction *sender) {
    // Menu commands that validation does not cover run by their own guards.
    if (action == QLatin1String("goBack"))
        goBack();
    else if (action == QLatin1String("toggleShowThumbnails"))
        toggleShowThumbnails();
    else if (action == QLatin1String("sortListByName"))
        setSortOnDate(false);
    else if (action == QLatin1String("sortListByDate"))
        setSortOnDate(true);
    else if (action == QLatin1String("changeFilterMindMapsOnly"))
        setFilterAllFileTypes(false);
    else if (action == QLatin1String("changeFilterAllTypes"))
        setFilterAllFileTypes(true);
    else if (action == QLatin1String("delete"))
        deleteItem();
    else if (action == QLatin1String("openInAssistantEditor"))
        openInAssistantEditor();
    else if (action == QLatin1String("convert"))
        convert();
    else if (action == QLatin1String("viewDocument"))
        viewDocument();
    else if (action == QLatin1String("makeOfflineAvailable"))
        makeOfflineAvailable();
    else if (action == QLatin1String("undoOfflineAvailable"))
        undoOfflineAvailable();
    else if (action == QLatin1String("synchronize"))
        synchronize();
    else if (action == QLatin1String("canCopyToCloud") || action == QLatin1String("copyToCloud") ||
             action == QLatin1String("importPdf"))
        return; // the copy-to menu carries the targets
    else if (explorerMode() == ExplorerModeBrowsing)
        MindMapExplorerBase::performAction(action, tag, sender);
}

// Prepares the context menu for the row under the pointer and returns it, or null if there is to
// be no menu. The entries are made in updateContextMenu, when the menu is about to show.
QMenu *CloudExplorer::menuForEvent(QContextMenuEvent *event) {
    if (explorerMode() != ExplorerModeBrowsing)
        return nullptr;
    if (!m_contextMenu) {
        m_contextMenu = new QMenu;
        m_contextMenu->setObjectName(QStringLiteral("cloudExplorerContextMenu"));
        connect(m_contextMenu, &QMenu::aboutToShow, this, [this] { updateContextMenu(); });
    }
    // A task the service already ran refuses the menu; one this click starts
    // (the row opens the map it selects) does not: its commands are kept.
    m_taskBusyAtContextClick = m_cloudService && m_cloudService->isUserTaskBusy();
    m_contextClickItem.reset();
    if (m_tableView && event) {
        // A click below the last row finds no row; the selection then stays, and updateContextMenu
        // falls back to the selected row.
        const QModelIndex row = m_tableView->indexAt(event->pos());
        if (row.isValid()) {
            m_contextClickItem = m_adapter->itemAt(row.row());
            selectRow(row.row());
        }
        m_tableView->setFocus();
    }
    if (m_taskBusyAtContextClick) {
        MindMapProvider *own = provider();
        showNotification(explorerText("cannot_display_context_menu_title"),
                         own ? own->contextMenuCloudBusyMessage() : QString(), FeedbackStateWarning,
                         CloudBusyNotificationSeconds);
        return nullptr;
    }
    return m_contextMenu;
}

// Builds all entries anew each time the menu opens, from the folder's capabilities, the network,
// the search and the row. Commands that cannot apply are left out rather than shown disabled,
// except synchronize.
void CloudExplorer::updateContextMenu() {
    QMenu *menu = m_contextMenu;
    if (!menu)
        return;
    clearContextMenu(menu);
    MindMapProvider *own = provider();
    if (m_cloudService && m_cloudService->isUserTaskBusy() && m_taskBusyAtContextClick) {
        QAction *busy = menu->addAction(own ? menuTitle(own->contextMenuCloudBusyTitle()) : QString());
        busy->setEnabled(false);
        return;
    }
    // Made for the row clicked (else the one selected), also while it is being
    // opened or listed: the selection may move meanwhile (the explorer follows
    // the editor, which still shows the map before). Each command acts on that
    // row, at once or when the explorer is idle.
    m_menuItem = m_contextClickItem ? m_contextClickItem : selectedRowItem();
    // The target is copied into the entry, so that a command still waiting keeps its row after the
    // menu has been built again for another one.
    auto add = [this](QMenu *into, const QString &title, const QString &action) {
        const FileListItemPtr target = m_menuItem;
        return addMenuCommand(into, title, action, [this, action, target] {
            if (isMenuCommand(action))
                runCommand(target, [this, action] { performAction(action, 0, nullptr); });
            else
                performAction(action, 0, nullptr);
        });
    };
    const FolderCapabilities capabilities = folderCapabilities();
    const bool online = isOnline();
    const bool searching = !m_searchFilter.isEmpty();
    if (!searching) {
        if (capabilities & FolderCanCreateMap)
            add(menu, explorerText("action_new_mindmap"), QStringLiteral("newDocument"));
        if (online && (capabilities & FolderCanAddFolder))
            add(menu, explorerText("action_add_folder"), QStringLiteral("addFolder"));
    }
    if (const FileListItemPtr selected = m_menuItem) {
        menu->addSeparator();
        // At most one of these is offered: convert for an outline or a PDF where the folder allows
        // importing, view for images and other files. Folders get none of them.
        const FileListItemType type = selected->type();
        if (isOutlineItemType(type) && (capabilities & FolderCanImport))
            add(menu, explorerText("explorer_convert_to_native_mind_map"), QStringLiteral("convert"));
        else if (type == FileListItemType::Pdf && (capabilities & FolderCanImport))
            add(menu, explorerText("action_import_pdf_bookmarks"), QStringLiteral("convert"));
        else if (type == FileListItemType::Image || type == FileListItemType::Other)
            add(menu, explorerText("map_list_view_document"), QStringLiteral("viewDocument"));
        // Renaming, moving and deleting need the network; copying, duplicating and opening in a
        // new window are offered offline too.
        if (online) {
            if (capabilities & FolderCanRename)
                add(menu, explorerText("map_list_rename"), QStringLiteral("rename"));
            if (capabilities & FolderCanMove)
                add(menu, explorerText("action_move_to_folder"), QStringLiteral("moveToFolder"));
        }
        if (selected->isQvrxMindMap()) {
            if (capabilities & FolderCanCopyToCloud) {
                QAction *copy = add(menu, explorerText("map_list_copy_to_cloud"), QStringLiteral("canCopyToCloud"));
                // Filled now and again whenever it opens, as the possible targets can change. It
                // must be a direct child of the context menu, because updateCloudMenu recognizes
                // it by its parent.
                auto *copyMenu = new QMenu(menu);
                copyMenu->setObjectName(QStringLiteral("cloudExplorerContextCopyMenu"));
                updateCloudMenu(copyMenu);
                connect(copyMenu, &QMenu::aboutToShow, this, [this, copyMenu] { updateCloudMenu(copyMenu); });
                copy->setMenu(copyMenu);
            }
            if (capabilities & FolderCanDuplicate)
                add(menu, explorerText("map_list_clone_map_condensed"), QStringLiteral("duplicate"));
            add(menu, explorerText("action_open_in_new_window"), QStringLiteral("openInAssistantEditor"));
        }
        if (!selected->isDirectory()) {
            // Giving up the offline copy is possible without the network; making one needs it.
            if (selected->offlineAvailable())
                add(menu, explorerText("explorer_disable_available_offline"), QStringLiteral("undoOfflineAvailable"));
            else if (online)
                add(menu, explorerText("explorer_make_available_offline"), QStringLiteral("makeOfflineAvailable"));
        }
        if (online && (capabilities & FolderCanDelete))
            add(menu, explorerText("action_delete"), QStringLiteral("delete"));
    }
    menu->addSeparator();
    if (m_thumbnails.offered())
        add(menu, m_thumbnails.toggleTitle(), QStringLiteral("toggleShowThumbnails"));
    QMenu *sorting = menu->addMenu(explorerText("map_list_sorting"));
    sorting->setObjectName(QStringLiteral("cloudExplorerSortingMenu"));
    QAction *byName = add(sorting, explorerText("map_list_sort_on_name"), QStringLiteral("sortListByName"));
    byName->setCheckable(true);
    // The marks repeat the stored settings, and setting them here runs no command, since
    // setChecked does not emit triggered.
    byName->setChecked(!m_sortOnDate);
    QAction *byDate = add(sorting, explorerText("map_list_sort_on_date"), QStringLiteral("sortListByDate"));
    byDate->setCheckable(true);
    byDate->setChecked(m_sortOnDate);
    QMenu *filter = menu->addMenu(explorerText("explorer_filter_types_menu"));
    filter->setObjectName(QStringLiteral("cloudExplorerFilterMenu"));
    QAction *mapsOnly =
        add(filter, explorerText("explorer_filter_mind_maps_only"), QStringLiteral("changeFilterMindMapsOnly"));
    mapsOnly->setCheckable(true);
    mapsOnly->setChecked(!m_filterAllFileTypes);
    QAction *allTypes =
        add(filter, explorerText("explorer_filter_all_supported_types"), QStringLiteral("changeFilterAllTypes"));
    allTypes->setCheckable(true);
    allTypes->setChecked(m_filterAllFileTypes);
    menu->addSeparator();
    QAction *sync = add(menu, own ? menuTitle(own->actionSynchronizeWithCloudString()) : QString(),
                        QStringLiteral("synchronize"));
    // While the lister works the command is kept like the others.
    sync->setEnabled(online);
}

// Fills a menu of providers a map can be copied to. The context menu's submenu acts on the row
// that was clicked, any other menu on the selected row.
void CloudExplorer::updateCloudMenu(QMenu *menu) {
    const FileListItemPtr map = menu && menu->parent() == m_contextMenu ? m_menuItem : selectedRowItem();
    fillCopyToMenu(menu, [this, map](const std::shared_ptr<MindMapProvider> &chosen) {
        // The command may wait for some time, and the chosen provider may be gone by then, so it
        // is held weakly and looked up when the command runs.
        runCommand(map, [this, weak = std::weak_ptr<MindMapProvider>(chosen)] {
            if (const std::shared_ptr<MindMapProvider> target = weak.lock())
                copyToProvider(target);
        });
    });
}

void CloudExplorer::showNotification(const QString &title, const QString &message, quint64 state,
                                     double seconds) {
    FeedbackCenter::feedbackCenter().showEditorNotification(title, message, state, seconds);
}

// Saves open editors before the service works on their maps. Saving can announce changed folders,
// and the lock keeps them from starting a listing in the middle of a command. The result is false
// if saving failed; duplicate, copyToProvider and openInAssistantEditor then stop, so as not to
// use an outdated map.
bool CloudExplorer::lockedCommitEditor(const QString &mapPath) {
    ++m_refreshLock;
    const bool saved =
        EditorInterfaces::commitAllEditorsSavingMaps(provider(), mapPath.isNull() ? QStringList() : QStringList{mapPath});
    --m_refreshLock;
    return saved;
}

// Asks for a name; the mode is 0 for a new map, 1 for renaming a file, 2 for a new folder and 3
// for renaming a folder. Both the suggestion and the answer are cleaned, and an answer with
// nothing left counts as none.
std::optional<QString> CloudExplorer::selectNewFileName(int dialogMode, const QString &initialName) {
    const QString name = cleanCloudFileName(FileNameDialog::selectNewFileName(
        std::clamp(dialogMode, 0, 3), cleanCloudFileName(initialName), m_tableView ? m_tableView->window() : nullptr));
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

bool CloudExplorer::confirmDelete(const QString &message, const QString &informative) {
    return confirmDestructiveStep(m_tableView, QStringLiteral("cloudExplorerDeleteAlert"), message, informative,
                                  explorerText("action_delete"));
}

// The filter just narrows the dialog; importFiles looks at the content to find the format.
QStringList CloudExplorer::getFilesToImport() {
    return QFileDialog::getOpenFileNames(m_tableView ? m_tableView->window() : nullptr, explorerText("action_import"),
                                         QString(), QStringLiteral("Outlines (*.txt *.opml *.mm)"));
}

// Picks a template, asks for a name, creates the map in the shown folder and opens it. Any step
// given up or failed ends it before something is created; an empty id from the service means that
// creating failed.
void CloudExplorer::newDocument() {
    if (!isIdle() || !m_searchFilter.isEmpty() || pathStackTop().isNull() || !m_cloudService)
        return;
    QString templateFile;
    QString templateTitle;
    if (!ExplorerShellServices::instance().pickMindMapTemplate(&templateFile, &templateTitle))
        return;
    const QString proposed = cleanCloudFileName(
        templateFile.isEmpty() ? explorerText("mindmap_default_mind_map_name") : templateTitle);
    // The folder is read before the name dialog, whose event loop lets other work go on, so the
    // map lands where the user asked for it.
    const QString folder = pathStackTop();
    const std::optional<QString> name = selectNewFileName(0, proposed);
    if (!name || name->isEmpty())
        return;
    QByteArray data;
    if (!templateFile.isEmpty()) {
        QFile file(templateFile);
        if (file.open(QIODevice::ReadOnly))
            data = file.readAll();
    } else {
        data = QvrxMindMapWriter::getEmptyMindMapData(createGUIDString(), *name);
    }
    // A template that could not be opened or is empty must not become an empty file in the cloud.
    if (data.isEmpty())
        return;
    const QString id = m_cloudService->createNewMindMapInFolder(folder, *name, data);
    MindMapProvider *own = provider();
    if (id.isEmpty() || !own)
        return;
    if (EditorInterface *editor = editorInterface())
        editor->asyncOpenMindMap(providerIdForType(own->type()), id, QVariant());
}

void CloudExplorer::addFolder() {
    if (!isIdle() || !isOnline() || !m_searchFilter.isEmpty() || pathStackTop().isNull() || !m_cloudService)
        return;
    const QString folder = pathStackTop();
    const std::optional<QString> name = selectNewFileName(2, QString());
    if (!name || name->isEmpty())
        return;
    m_cloudService->addFolder(*name, folder);
}

void CloudExplorer::rename() {
    const FileListItemPtr item = selectedFileListItem();
    if (!item || pathStackTop().isNull() || !m_cloudService)
        return;
    const QString folder = pathStackTop();
    // Edits are saved before the dialog opens, while the item can still be found under its old
    // path.
    lockedCommitEditor();
    const std::optional<QString> answer =
        selectNewFileName(item->isDirectory() ? 3 : 1, item->isDirectory() ? item->fileName() : item->justFileName());
    if (!answer || answer->isEmpty())
        return;
    QString name = *answer;
    // The dialog was given the file's name in its justFileName form, so the extension is put back:
    // for "Plan.opml" the answer "Trip" becomes "Trip.opml". A folder is renamed as typed, since a
    // dot in its name starts no extension.
    if (!item->isDirectory()) {
        const QString extension = QFileInfo(item->fileName()).suffix();
        if (!extension.isEmpty())
            name += QLatin1Char('.') + extension;
    }
    if (name == item->fileName())
        return;
    m_cloudService->renameFile(item->path(), item->isDirectory(), item->fileName(), name, folder);
}

void CloudExplorer::deleteItem() {
    const FileListItemPtr item = selectedFileListItem();
    if (!item || !isIdle() || !isOnline() || !m_cloudService)
        return;
    // The item, its folder and its kind are fixed before the question is asked, so the answer
    // applies to what the question named even if the list changes meanwhile.
    const QString folder = pathStackTop();
    const bool isFolder = item->isDirectory();
    const QString message = explorerText(isFolder ? "action_delete_folder" : "explorer_delete_file_title");
    const QString informative = explorerFormat(isFolder ? "explorer_delete_folder_message" : "explorer_delete_file_message",
                                               {displayTitle(item->fileName())});
    if (!confirmDelete(message, informative))
        return;
    m_cloudService->deleteFromCloud(item->path(), isFolder, folder);
}

// The map is saved first, because the service copies the stored file and would miss edits still in
// the editor.
void CloudExplorer::duplicate() {
    const FileListItemPtr map = selectedMindMapItem();
    if (!map || !isIdle() || !m_cloudService || !lockedCommitEditor(map->path()))
        return;
    EditorInterface *editor = editorInterface();
    m_cloudService->duplicateFile(map->path(), editor ? editor->editorId() : QString());
}

void CloudExplorer::moveToFolder() {
    const FileListItemPtr item = selectedFileListItem();
    MindMapProvider *own = provider();
    if (!item || !own || !m_cloudService)
        return;
    const QString fromFolder = pathStackTop();
    lockedCommitEditor();
    // The picker may answer long after this method has returned, when the explorer may be gone.
    // The callback therefore holds copies and a weak pointer to the service, and does not capture
    // this.
    const std::weak_ptr<CloudService> service = m_cloudService;
    const QString path = item->path();
    const bool isFolder = item->isDirectory();
    ExplorerBrowserController::selectMoveToCloudTarget(own->type(), [service, path, isFolder, fromFolder](
                                                                        const QString &target) {
        const std::shared_ptr<CloudService> alive = service.lock();
        if (!alive || target.isEmpty())
            return;
        alive->moveFile(path, isFolder, fromFolder, target);
    });
}

// As in moveToFolder the answer can come late, so both the service and the target provider are
// held weakly; the locked pointers keep them alive during the call that uses the raw provider
// pointer.
void CloudExplorer::copyToProvider(const std::shared_ptr<MindMapProvider> &target) {
    const FileListItemPtr map = selectedMindMapItem();
    if (!target || !map || !m_cloudService || !lockedCommitEditor(map->path()))
        return;
    const std::weak_ptr<CloudService> service = m_cloudService;
    const std::weak_ptr<MindMapProvider> weakTarget = target;
    const QString path = map->path();
    ExplorerBrowserController::selectCopyToCloudTarget(target->type(), [service, weakTarget, path](
                                                                           const QString &folder) {
        const std::shared_ptr<CloudService> alive = service.lock();
        const std::shared_ptr<MindMapProvider> provider = weakTarget.lock();
        if (!alive || !provider || folder.isNull())
            return;
        alive->copyToCloud(path, provider.get(), folder);
    });
}

void CloudExplorer::openInAssistantEditor() {
    const FileListItemPtr map = selectedMindMapItem();
    if (!map || !lockedCommitEditor(map->path()))
        return;
    ExplorerShellServices::instance().openInAssistantEditor(provider(), map->path());
}

// Hands an outline or a PDF to the service, which makes a map of it, and passes the editor's id
// along. The conditions are tested again here, because a double click gets here without
// validation.
void CloudExplorer::convert() {
    const FileListItemPtr item = selectedFileListItem();
    if (!item || !isIdle() || !(folderCapabilities() & FolderCanImport) || !m_cloudService ||
        !(isOutlineItemType(item->type()) || item->type() == FileListItemType::Pdf))
        return;
    EditorInterface *editor = editorInterface();
    m_cloudService->importNonNativeMindMap(item->path(), editor ? editor->editorId() : QString());
}

void CloudExplorer::viewDocument() {
    const FileListItemPtr item = selectedFileListItem();
    MindMapProvider *own = provider();
    if (!item || !isIdle() || !own || !isViewableItemType(item->type()))
        return;
    own->openCloudLink(item->path());
}

void CloudExplorer::makeOfflineAvailable() {
    const FileListItemPtr item = selectedFileListItem();
    if (!item || item->isDirectory() || !isIdle() || !isOnline() || !m_cloudService)
        return;
    m_cloudService->setOffLineAvailable(item->path(), true);
}

// Unlike makeOfflineAvailable this needs neither the network nor an idle service, and the list is
// asked for again to show the change.
void CloudExplorer::undoOfflineAvailable() {
    const FileListItemPtr item = selectedFileListItem();
    if (!item || item->isDirectory() || !m_cloudService)
        return;
    m_cloudService->setOffLineAvailable(item->path(), false);
    refreshListing();
}

// Edits are saved first so that they take part in the synchronization.
void CloudExplorer::synchronize() {
    if (!m_cloudLinked || !isOnline() || !m_cloudService)
        return;
    lockedCommitEditor();
    m_cloudService->manualSynchronize();
    refreshListing();
}

void CloudExplorer::importDocument() {
    if (!isIdle() || !m_searchFilter.isEmpty() || pathStackTop().isNull() || !(folderCapabilities() & FolderCanImport))
        return;
    const QStringList files = getFilesToImport();
    if (!files.isEmpty())
        importFiles(files);
}

// Imports the files one by one; a failure is noted and does not stop the others. With three files
// of which the second cannot be read, two maps are created, one message names the second file, and
// the third map is opened.
void CloudExplorer::importFiles(const QStringList &files) {
    if (!m_cloudService)
        return;
    const QString folder = pathStackTop();
    QStringList failures;
    QString lastCreated;
    for (const QString &path : files) {
        // completeBaseName drops just the last extension, so "Plan.v2.opml" gives the title
        // "Plan.v2". A name with nothing left after cleaning skips the reading and ends up among
        // the failures, with its path alone.
        const QFileInfo info(path);
        QString reason;
        QByteArray container;
        // The title reaches the cloud's file naming: cleaned like a typed name.
        const QString title = cleanCloudFileName(info.completeBaseName());
        // The content decides the format where it tells, whatever the file is named.
        if (!title.isEmpty()) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) {
                QuorvixError error;
                container = MindMapImporter::outlineFileContainer(file.readAll(), path, &error);
                if (container.isEmpty())
                    reason = error.description;
            } else {
                reason = file.errorString();
            }
        }
        // The service is called only if there is content to store; conversion and creation
        // failures both show as an empty id.
        const QString id =
            container.isEmpty() ? QString() : m_cloudService->createNewMindMapInFolder(folder, title, container);
        if (id.isEmpty()) {
            failures << (reason.isEmpty() ? path : path + QLatin1Char(' ') + reason);
            continue;
        }
        lastCreated = id;
    }
    if (!failures.isEmpty())
        showNotification(explorerText("store_archive_import_error"), failures.join(QLatin1Char('\n')),
                         FeedbackStateError, CloudImportNotificationSeconds);
    // Of several imported maps only the last is opened, since the editor shows one map at a time.
    if (!lastCreated.isEmpty())
        if (EditorInterface *editor = editorInterface())
            editor->openStorage(provider(), lastCreated, QVariant());
}

} // namespace quorvix
