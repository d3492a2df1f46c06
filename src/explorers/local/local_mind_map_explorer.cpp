/*
 * Connects the store of local mind maps with an outline view, the window's editor and the commands
 * that act on the selected rows. User input enters through selection changes, double clicks, the
 * search text and named actions; changes come back as store and editor notifications, which
 * rebuild the outline or move its selection. Two counters, m_filterLock and m_selectionIsChanging,
 * keep these directions from triggering each other. A search text swaps the tree for matches taken
 * from a cache that lives until the store changes. Moves and deletions run inside a KeptTreeChange
 * and have to be kept before editors are closed or success is reported; removal goes through the
 * recycle bin first and erases on a second request.
 */
#include "explorers/local/local_mind_map_explorer.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QVBoxLayout>

#include <algorithm>

#include "explorers/base/explorer_alerts.h"
#include "explorers/base/explorer_shell_services.h"
#include "explorers/base/explorer_texts.h"
#include "explorers/browser/explorer_browser_controller.h"
#include "formats/conversions/mind_map_importer.h"
#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "platform/notification_center.h"
#include "platform/user_defaults.h"
#include "store/editor_interface.h"
#include "store/editor_interfaces.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_providers.h"
#include "store/mind_map_search_cache.h"
#include "store/mind_map_storage.h"
#include "store/mind_map_store.h"
#include "store/mind_map_store_import_target.h"
#include "window/kit/segmented_control.h"
#include "window/kit/toolbar_background.h"
#include "window/kit/toolbar_panel.h"
#include "window/kit/toolbar_segment.h"
#include "window/kit/window_images.h"
#include "window/shell/editor_window_document.h"
#include "window/shell/window_notifications.h"

namespace quorvix {

namespace {

// The action names respondsToAction() claims for this explorer. A name listed here still needs a
// branch in validateUserInterfaceItem(), because performAction() drops whatever validation
// refuses.
const QStringList &localExplorerCommands() {
    static const QStringList commands = {QStringLiteral("newDocument"),
                                         QStringLiteral("duplicate"),
                                         QStringLiteral("addFolder"),
                                         QStringLiteral("rename"),
                                         QStringLiteral("moveToFolder"),
                                         QStringLiteral("canCopyToCloud"),
                                         QStringLiteral("openInAssistantEditor"),
                                         QStringLiteral("deleteItem"),
                                         QStringLiteral("emptyRecycleBin"),
                                         QStringLiteral("importDocument"),
                                         QStringLiteral("importPdf"),
                                         QStringLiteral("invokeImportMindMapStore"),
                                         QStringLiteral("toggleShowThumbnails"),
                                         QStringLiteral("setSortingManually"),
                                         QStringLiteral("setSortingByName"),
                                         QStringLiteral("setSortingByDate")};
    return commands;
}

// The sorting commands and the order each sets.
const struct {
    // One table serves both validateUserInterfaceItem(), which derives the check mark from it, and
    // performAction(), which sets the mode. The strings must match the entries in
    // localExplorerCommands(), or the command is not claimed by its own list.
    const char *action;
    StoreSortingMode mode;
} sortingCommands[] = {{"setSortingManually", StoreSortingMode::Manual},
                       {"setSortingByName", StoreSortingMode::ByName},
                       {"setSortingByDate", StoreSortingMode::ByDate}};

constexpr double NotificationSeconds = 6;

// Matches in name order, as the store's folders order maps by name; records
// without a map of the store are left out.
void sortLocalMatchesByName(QList<MindMapSearchInfoPtr> &matches) {
    // Removal has to come before the sort: the comparison below dereferences the item of both
    // matches without testing it.
    matches.removeIf([](const MindMapSearchInfoPtr &match) {
        return !match || !LocalExplorerAdapter::itemOfMatch(*match);
    });
    // A stable sort leaves matches that compare equal in the order the cache gave them, so the
    // same search does not shuffle maps with equal names.
    std::stable_sort(
        matches.begin(), matches.end(), [](const MindMapSearchInfoPtr &a, const MindMapSearchInfoPtr &b) {
            return LocalExplorerAdapter::itemOfMatch(*a)->compare(*LocalExplorerAdapter::itemOfMatch(*b)) < 0;
        });
}

} // namespace

// The mode fixes much of the behaviour for the object's lifetime. Browsing allows several selected
// rows and enables commands; the folder pickers gray the files and leave the thumbnail preference
// unread.
LocalMindMapExplorer::LocalMindMapExplorer(int mode, QObject *parent) : MindMapExplorerBase(mode, parent) {
    m_adapter = new LocalExplorerAdapter(this);
    m_adapter->setIsExplorer(mode == ExplorerModeBrowsing);
    m_adapter->setDisplayFilesGrayed(isFolderTargetExplorerMode(mode));
    // The adapter gets a function rather than a pointer, so it asks for the editor at the moment
    // it needs one instead of holding on to the one present at construction.
    m_adapter->setEditorInterfaceSource([this] { return editorInterface(); });
    if (!isFolderTargetExplorerMode(mode)) {
        UserDefaults &defaults = UserDefaults::standardUserDefaults();
        const QString key = QString::fromLatin1(ShowThumbnailsKey);
        // A preference never stored counts as on. Reading the bool alone could not tell "never
        // chosen" from "switched off".
        m_showThumbnails = defaults.hasStoredValue(key) ? defaults.boolForKey(key) : true;
        m_adapter->setShowThumbnails(m_showThumbnails);
    }
    m_allowsMultipleSelection = mode == ExplorerModeBrowsing;
    searchFilterChanged();
}

// Cuts the links that lead back to this object: the observers registered with it as owner, the
// search bar's target and the outline's controller. The context menu was created without a parent,
// so no widget deletes it and it has to go here.
LocalMindMapExplorer::~LocalMindMapExplorer() {
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
    if (m_searchBar)
        m_searchBar->setTarget(nullptr);
    if (m_outlineView)
        m_outlineView->setController(nullptr);
    delete m_contextMenu;
}

// The raw pointer is borrowed from the provider registry's shared pointer; callers must not delete
// it.
MindMapProvider *LocalMindMapExplorer::provider() const {
    return MindMapProviders::instance().getProviderByType(ProviderType::Local).get();
}

MindMapStore *LocalMindMapExplorer::store() const {
    return MindMapStore::sharedStore();
}

// ---- view ----

QWidget *LocalMindMapExplorer::loadView() {
    // Builds the widgets in dependency order. The outline must exist before updateSelectionMode()
    // and currentMindMapChangedNotify(), since both return at once without it, and it is given to
    // the adapter before its selection model is connected.
    const ToolbarPanel panel =
        makeToolbarPanel(QStringLiteral("localExplorerView"), QStringLiteral("localExplorerToolbar"));
    QWidget *view = panel.view;
    m_rtl = view->layoutDirection() == Qt::RightToLeft;
    QVBoxLayout *layout = panel.layout;
    m_toolbar = panel.toolbar;
    setupToolbar(m_toolbar);
    m_outlineView = new LocalExplorerOutlineView(view);
    m_outlineView->setLayoutDirection(m_rtl ? Qt::RightToLeft : Qt::LeftToRight);
    m_outlineView->setFrameShape(QFrame::NoFrame);
    m_outlineView->setController(this);
    // In the folder pickers a double click on a folder is the answer to the picker, handled in
    // outlineDoubleClicked(), so it must not also open or close the folder.
    m_outlineView->setExpandsOnDoubleClick(!isFolderTargetExplorerMode(explorerMode()));
    m_outlineView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_adapter->setOutlineView(m_outlineView);
    layout->addWidget(m_outlineView, 1);
    connect(m_outlineView, &QAbstractItemView::doubleClicked, this, [this] { outlineDoubleClicked(); });
    // This binds to the selection model the view has now. Setting another model on a Qt view
    // installs a new selection model, so whatever does that has to happen before this line.
    // Pickers stay unconnected: a selection there must not open maps in the editor.
    if (explorerMode() == ExplorerModeBrowsing)
        connect(m_outlineView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] { outlineViewSelectionDidChange(); });
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // The last argument names this object as the owner, which is what removeObserversOwnedBy() in
    // the destructor goes by; without it the lambda could run with a dangling pointer.
    center.addObserver(
        MindMapStoreChangedNotification, nullptr,
        [this](const Notification &) { mindMapStoreChangedNotify(); }, this);
    // A picker does not follow the editor after it is loaded; it takes the current map once,
    // through the call at the end of this method.
    if (explorerMode() == ExplorerModeBrowsing)
        center.addObserver(
            AfterChangingMindMapNotification, nullptr,
            [this](const Notification &note) { currentMindMapChangedNotify(note.object, true); }, this);
    updateSelectionMode();
    layoutViews();
    currentMindMapChangedNotify(nullptr, false);
    return view;
}

void LocalMindMapExplorer::setupToolbar(QWidget *strip) {
    auto segment = [this](const char *image, const char *system, const char *tip, const char *action) {
        return stripSegment(image, system, explorerText(tip), action, this);
    };
    m_toolbarItem = addCommandSegments(
        {segment("create_document", "document-new", "action_add", "newDocument"),
         segment("move_to_folder", "folder-move", "action_move_to_folder", "moveToFolder"),
         segment("cloud_upload", "document-send", "map_list_copy_to_cloud", "canCopyToCloud"),
         segment("new_window", "window-new", "action_open_in_new_window", "openInAssistantEditor"),
         segment("delete", "user-trash", "action_delete", "deleteItem")},
        strip, QStringLiteral("localExplorer"),
        {{"action_new_mindmap", "newDocument"},
         {"map_list_clone_map_condensed", "duplicate"},
         {"action_add_folder", "addFolder"}});
    // The cast is unchecked, so the strip passed in must really be a ToolbarBackground. The height
    // it reports for the segments then becomes the strip's fixed height.
    auto *background = static_cast<ToolbarBackground *>(strip);
    const double height = background->addSegmentedControlItems({m_toolbarItem.data()});
    strip->setFixedHeight(int(height));
}

void LocalMindMapExplorer::layoutViews() {
    if (m_toolbar)
        m_toolbar->show();
}

void LocalMindMapExplorer::updateSelectionMode() {
    if (!m_outlineView)
        return;
    // Several rows can be selected when browsing the tree, but not among search results.
    // setSearchFilter() therefore calls this again each time it changes the adapter's searching
    // state.
    m_outlineView->setSelectionMode(m_allowsMultipleSelection && !m_adapter->isSearching()
                                        ? QAbstractItemView::ExtendedSelection
                                        : QAbstractItemView::SingleSelection);
}

void LocalMindMapExplorer::onActivated() {
    layoutViews();
    // While the explorer was inactive, searchFilterChanged() returned without rebuilding and left
    // this flag. The flag is cleared first, then one rebuild covers however many store changes
    // were missed.
    if (m_missedStoreChange) {
        m_missedStoreChange = false;
        searchFilterChanged();
    }
    currentMindMapChangedNotify(nullptr, false);
}

// ---- following the editor ----

MindMapStoreItemPtr LocalMindMapExplorer::currentStorageAsMindMapItem() const {
    // Gives null when there is no editor, nothing is open, or the open storage is not a local map,
    // so callers can read null as "no row here stands for the editor's document".
    EditorInterface *editor = editorInterface();
    MindMapStorage *storage = editor ? editor->currentStorage() : nullptr;
    MindMapStore *local = store();
    if (!storage || !local || !storage->isLocalMindMap())
        return nullptr;
    return local->mindMapByGuid(storage->id());
}

// Brings the outline's selection in line with the map open in the editor. Calls from inside this
// class pass no sender and skip the window test; notifications pass the document they came from.
void LocalMindMapExplorer::currentMindMapChangedNotify(const void *sender, bool hasSender) {
    if (hasSender) {
        // Only this window's editor counts.
        EditorWindowDocument *document = windowDocument();
        // The cast to a void pointer yields the address of the complete object. A plain pointer
        // comparison could fail with multiple inheritance, where a base part may lie at a
        // different address than the object itself.
        if (!document || dynamic_cast<const void *>(document) != sender)
            return;
    }
    // While outlineViewSelectionDidChange() is opening a map, the editor's notification arrives
    // here in the middle of it. It is ignored, and that method synchronises once itself when it
    // has finished.
    if (m_selectionIsChanging > 0 || !m_outlineView)
        return;
    // A map change from outside ends the search, so the map can be shown in the tree. During
    // searchFilterChanged() the lock is above 0 and the search stays; otherwise typing a first
    // letter would cancel the search that letter had just started.
    if (m_adapter->isSearching() && m_filterLock == 0) {
        // The rebuild that follows selects the current map.
        cancelSearchFilter();
        return;
    }
    const MindMapStoreItemPtr item = currentStorageAsMindMapItem();
    selectItemInOutline(item.get());
}

// Selects the row of the given item, or clears the selection when it has none. A null item is
// valid and means that no local map is open.
void LocalMindMapExplorer::selectItemInOutline(const MindMapStoreItem *item) {
    if (!m_outlineView)
        return;
    QModelIndex row;
    if (item && m_adapter->isSearching() && m_searchCache && !item->isFolder()) {
        // The results came from this cache: the map's row is the one of its
        // record, found without reading every map listed.
        const MindMapSearchInfoPtr match = m_searchCache->get(item->guid());
        // An item whose guid has no record in the cache gives a null match, and the row found for
        // it decides below whether anything is selected.
        row = m_adapter->indexForMatch(match.get());
    } else if (item) {
        // Parents are opened before the row is looked up, so a map inside closed folders can be
        // found and seen.
        m_adapter->expandParentsOf(item);
        row = m_adapter->indexForItem(item);
    }
    const QModelIndexList selected = m_outlineView->selectionModel()->selectedRows();
    // Already the selected row (the last one selected, when there are several): nothing.
    const MindMapStoreItemPtr selectedItem = getSelectedStoreItem();
    // Selecting again would reduce a selection of several rows to one. With A, B and C selected
    // and C current, a call for C ends here and all three stay selected.
    if (row.isValid() && selectedItem.get() == item)
        return;
    if (row.isValid()) {
        m_adapter->selectItemAlone(item);
        return;
    }
    // A single selected folder stays selected although the editor shows no map of this outline, so
    // that clicking a folder is not undone by the synchronisation that follows it.
    if (selectedItem && selectedItem->isFolder() && selected.size() == 1)
        return;
    m_adapter->clearSelectionQuietly();
}

// Carries a selection made by the user over to the editor. Changes caused by the adapter, a
// reload, a filter rebuild or this method itself are left out, since they already follow the
// editor and would open maps the user did not choose.
void LocalMindMapExplorer::outlineViewSelectionDidChange() {
    if (explorerMode() != ExplorerModeBrowsing || !active() || !m_outlineView ||
        m_adapter->isSelectingProgrammatically() || m_adapter->isReloading() || m_filterLock > 0 ||
        m_selectionIsChanging > 0)
        return;
    // Raised around the openStorage() calls so that notifications sent while a map opens do not
    // come back and change the selection being handled.
    ++m_selectionIsChanging;
    bool told = false;
    EditorInterface *editor = editorInterface();
    MindMapStorage *current = editor ? editor->currentStorage() : nullptr;
    const QModelIndexList rows = m_outlineView->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        // Clearing the selection closes the open map when that map is local. A document from
        // another provider stays open, and so does a map while results are showing, where an empty
        // selection may just mean that it does not match the search.
        if (editor && current && current->isLocalMindMap() && !m_adapter->isSearching()) {
            editor->openStorage(nullptr, QString(), QVariant());
            told = true;
        }
    } else {
        const MindMapStoreItemPtr shown = currentStorageAsMindMapItem();
        const QModelIndex shownRow = shown ? m_adapter->indexForItem(shown.get()) : QModelIndex();
        // If the map in the editor is among the selected rows, nothing is opened. Extending a
        // selection from map A to A, B and C therefore leaves A in the editor instead of loading
        // each map the selection passes.
        if (!(shownRow.isValid() && rows.contains(shownRow))) {
            const MindMapStoreItemPtr item = getSelectedStoreItem();
            // A folder opens nothing: the editor keeps its map, and told stays false, so no
            // synchronisation takes the selection off the folder.
            if (item && !item->isFolder() && editor) {
                editor->openStorage(provider(), item->guid(), QVariant());
                told = true;
            }
        }
    }
    --m_selectionIsChanging;
    // The notifications sent meanwhile were ignored, so the outline is synchronised here, after
    // the counter is back at 0; earlier the call would have returned without effect.
    if (told && m_selectionIsChanging == 0)
        currentMindMapChangedNotify(nullptr, false);
}

void LocalMindMapExplorer::outlineDoubleClicked() {
    const MindMapStoreItemPtr item = getSelectedStoreItem();
    if (!item)
        return;
    // A double click answers a picker when the row is of the kind it asks for: a folder in the
    // folder pickers, a map in the link picker. Other combinations, including browsing, do nothing
    // here.
    const bool folderTarget = isFolderTargetExplorerMode(explorerMode());
    // Folders open and close by themselves outside the folder pickers.
    if ((item->isFolder() && folderTarget) || (!item->isFolder() && explorerMode() == ExplorerModeMapLink)) {
        if (MindMapBrowserDelegate *delegate = browserDelegate())
            delegate->endBrowserWithSelection(item->guid());
    }
}

void LocalMindMapExplorer::mindMapStoreChangedNotify() {
    // Titles, maps or texts changed: the next search asks the provider again.
    m_searchCache.reset();
    // An inactive explorer just records the change, since searchFilterChanged() returns at once
    // for it; onActivated() does the rebuild later.
    if (!active())
        m_missedStoreChange = true;
    searchFilterChanged();
}

// ---- search ----

void LocalMindMapExplorer::searchBarChanged(bool replaced) {
    // The null string is deliberate: setSearchFilter() takes it as "no text given", which keeps a
    // filter already set instead of clearing it.
    if (replaced)
        setSearchFilter(QString());
}

// Null and empty differ here. With "plan" set, a null filter is ignored and "plan" stays, while an
// empty one ends the search. A null filter arriving before any text was set is stored as an empty
// string, so later null filters are ignored too.
void LocalMindMapExplorer::setSearchFilter(const QString &filter) {
    if (filter.isNull() && !m_searchFilter.isNull())
        return;
    m_searchFilter = filter.isNull() ? QStringLiteral("") : filter;
    m_adapter->cancelEditing();
    // The searching state has to be set first: updateSelectionMode() reads it, and the rebuild in
    // searchFilterChanged() needs the adapter already in the right state.
    m_adapter->setIsSearching(!m_searchFilter.isEmpty());
    updateSelectionMode();
    searchFilterChanged();
}

// Rebuilds the outline for the current filter, and is used for new search texts and store changes
// alike. With an empty filter the match list stays empty.
void LocalMindMapExplorer::searchFilterChanged() {
    if (!active())
        return;
    // Held until the end so that selection changes caused by the reload open no maps, and so that
    // the synchronisation at the end selects the current map without cancelling the search.
    ++m_filterLock;
    QList<MindMapSearchInfoPtr> matches;
    if (!m_searchFilter.isEmpty()) {
        ++m_searchCount;
        MindMapProvider *local = provider();
        // The cache is built on the first search and reused as the text grows, so typing "p",
        // "pl", "pla" builds it once. mindMapStoreChangedNotify() drops it when its records may be
        // out of date.
        if (!m_searchCache && local)
            m_searchCache = local->buildSearchCache();
        if (local) {
            // The local shared pointer keeps the cache alive to the end of the block even if
            // m_searchCache is reset meanwhile.
            if (const std::shared_ptr<MindMapSearchCache> cache = m_searchCache) {
                const bool fullText = m_searchBar && m_searchBar->fullTextSearch();
                matches = cache->getSearchMatches(m_searchFilter, fullText);
                // Results show in name order: as a search of titles answers,
                // or sorted here.
                if (!cache->answersInNameOrder(m_searchFilter, fullText))
                    sortLocalMatchesByName(matches);
            }
        }
    }
    m_adapter->setSearchMatches(std::move(matches));
    // A new search text already ended any field (setSearchFilter); a store
    // change leaves the one whose row stays, so typing never spills into
    // the outline's type-ahead.
    m_adapter->storeChangedWhileEditing();
    m_adapter->reloadKeepingState();
    // The lock is still held here, which makes this call select the editor's map among the rows
    // rather than end the search.
    currentMindMapChangedNotify(nullptr, false);
    --m_filterLock;
}

void LocalMindMapExplorer::cancelSearchFilter() {
    if (!m_adapter->isSearching())
        return;
    // The field would send its emptied text as well: one rebuild is enough.
    clearSearchBarQuietly();
    // The text must be empty but not null; setSearchFilter() would ignore a null string and the
    // search would go on.
    setSearchFilter(QStringLiteral(""));
}

// ---- the picker's questions ----

void LocalMindMapExplorer::setInitialSelection(const QString &selection) {
    MindMapStore *local = store();
    if (selection.isEmpty() || !local)
        return;
    if (const MindMapInfoItemPtr map = local->mindMapByGuid(selection))
        selectItemInOutline(map.get());
}

// Turns the selection into the picker's answer. The link picker accepts a map and nothing else.
// The copy and move pickers always aim at a folder: a selected folder itself, the parent of a
// selected map, or the root when nothing is selected. Browsing has no answer and gives null.
MindMapStoreItemPtr LocalMindMapExplorer::selectedBrowserMindMapItem() const {
    const MindMapStoreItemPtr item = getSelectedStoreItem();
    switch (explorerMode()) {
    case ExplorerModeMapLink:
        return item && !item->isFolder() ? item : nullptr;
    case ExplorerModeCopyTarget:
    case ExplorerModeMoveTarget: {
        if (item && item->isFolder())
            return item;
        if (item && item->parent())
            return item->parent()->shared_from_this();
        MindMapStore *local = store();
        return local ? local->rootFolder() : nullptr;
    }
    default:
        return nullptr;
    }
}

QString LocalMindMapExplorer::selectedBrowserItem() const {
    const MindMapStoreItemPtr item = selectedBrowserMindMapItem();
    return item ? item->guid() : QString();
}

QString LocalMindMapExplorer::selectedBrowserItemTitle() const {
    const MindMapStoreItemPtr item = selectedBrowserMindMapItem();
    return item ? displayTitle(item->singleLineTitle()) : QString();
}

// ---- thumbnails and sorting ----

void LocalMindMapExplorer::setShowThumbnails(bool show) {
    if (show == m_showThumbnails)
        return;
    m_showThumbnails = show;
    m_adapter->setShowThumbnails(show);
    UserDefaults::standardUserDefaults().setBool(QString::fromLatin1(ShowThumbnailsKey), show);
}

// The order belongs to the store and not to this explorer; the check marks in the menu are read
// back from the store during validation.
void LocalMindMapExplorer::setSortingMode(StoreSortingMode mode) {
    if (MindMapStore *local = store())
        local->setSortingMode(mode);
}

// ---- selection ----

MindMapStoreItemPtr LocalMindMapExplorer::getSelectedStoreItem() const {
    if (!m_outlineView)
        return nullptr;
    QItemSelectionModel *selection = m_outlineView->selectionModel();
    const QModelIndex current = selection->currentIndex();
    // The current index can be a row that is not selected. With A, B and C selected, a Ctrl click
    // on C deselects it but leaves it current; the fallback then takes the last of the remaining
    // selected rows.
    if (current.isValid() && selection->isSelected(current))
        return m_adapter->itemForIndex(current);
    const QModelIndexList rows = selection->selectedRows();
    return rows.isEmpty() ? nullptr : m_adapter->itemForIndex(rows.last());
}

MindMapInfoItemPtr LocalMindMapExplorer::getSelectedMindMap() const {
    const MindMapStoreItemPtr item = getSelectedStoreItem();
    // The cast is unchecked and relies on an item that is not a folder being a MindMapInfoItem.
    return item && !item->isFolder() ? std::static_pointer_cast<MindMapInfoItem>(item) : nullptr;
}

// The folder where new things go: the selected folder, the parent of a selected map, or the root.
// The pointer returned does not own the folder, so a caller that changes the tree before using it
// must hold a shared pointer, as addFolder() does.
MindMapStoreFolder *LocalMindMapExplorer::getSelectedFolder() const {
    MindMapStore *local = store();
    if (!local)
        return nullptr;
    const MindMapStoreItemPtr item = getSelectedStoreItem();
    // Results are a flat answer to a search, so the folder of a selected match is not taken as the
    // destination.
    if (item && !m_adapter->isSearching()) {
        if (item->isFolder())
            return static_cast<MindMapStoreFolder *>(item.get());
        if (item->parent())
            return item->parent();
    }
    return local->rootFolder().get();
}

int LocalMindMapExplorer::selectedRowCount() const {
    return m_outlineView ? int(m_outlineView->selectionModel()->selectedRows().size()) : 0;
}

// ---- commands ----

void LocalMindMapExplorer::windowDidUpdate() {
    if (active() && m_toolbar)
        m_toolbar->validateSegmentedControlItems();
}

bool LocalMindMapExplorer::respondsToAction(const QString &action) const {
    return localExplorerCommands().contains(action) || MindMapExplorerBase::respondsToAction(action);
}

// Decides whether a command is available now and, where it applies, sets its title or check mark.
// performAction() asks the same question before acting, so a condition added here governs menus
// and execution together. Unknown actions are refused.
bool LocalMindMapExplorer::validateUserInterfaceItem(UIValidator &item) {
    const QString &action = item.action();
    if (action == QLatin1String("toggleShowThumbnails") && item.isMenuItem())
        item.setTitle(
            explorerText(m_showThumbnails ? "explorer_hide_thumbnails" : "explorer_show_thumbnails"));
    if (explorerMode() != ExplorerModeBrowsing)
        return false;
    const int n = selectedRowCount();
    if (action == QLatin1String("toggleShowThumbnails"))
        return true;
    // These need one destination folder. No selection means the root and one row names its folder,
    // but with two rows the choice would be ambiguous.
    if (action == QLatin1String("newDocument") || action == QLatin1String("addFolder") ||
        action == QLatin1String("importDocument") || action == QLatin1String("importPdf"))
        return n <= 1;
    if (action == QLatin1String("deleteItem") || action == QLatin1String("moveToFolder"))
        return n >= 1;
    if (action == QLatin1String("rename"))
        return n == 1;
    if (action == QLatin1String("duplicate") || action == QLatin1String("openInAssistantEditor"))
        return n == 1 && getSelectedMindMap() != nullptr;
    if (action == QLatin1String("canCopyToCloud"))
        return canCopyToCloud();
    if (action == QLatin1String("emptyRecycleBin"))
        return canEmptyRecycleBin();
    if (action == QLatin1String("invokeImportMindMapStore"))
        return true;
    for (const auto &entry : sortingCommands)
        if (action == QLatin1String(entry.action)) {
            // The state is set just for sorting commands; updateContextMenu() makes an entry
            // checkable when it finds one.
            item.setState(store() && store()->sortingMode() == entry.mode);
            return true;
        }
    return false;
}

void LocalMindMapExplorer::performAction(const QString &action, qint64 tag, QAction *sender) {
    UIValidator check(action);
    // Validated again because the selection may have changed since a menu or toolbar was last
    // updated, and an action can arrive without either.
    if (!validateUserInterfaceItem(check))
        return;
    for (const auto &entry : sortingCommands)
        if (action == QLatin1String(entry.action)) {
            setSortingMode(entry.mode);
            return;
        }
    if (action == QLatin1String("openInAssistantEditor"))
        openInAssistantEditor();
    else if (action == QLatin1String("deleteItem"))
        deleteItem();
    else if (action == QLatin1String("emptyRecycleBin"))
        emptyRecycleBin();
    else if (action == QLatin1String("invokeImportMindMapStore"))
        ExplorerShellServices::instance().invokeImportMindMapStore(m_outlineView);
    else if (action == QLatin1String("toggleShowThumbnails"))
        toggleShowThumbnails();
    else if (action == QLatin1String("canCopyToCloud"))
        return; // its menu carries the work
    else
        MindMapExplorerBase::performAction(action, tag, sender);
}

QMenu *LocalMindMapExplorer::menuForEvent(QContextMenuEvent *) {
    if (explorerMode() != ExplorerModeBrowsing)
        return nullptr;
    if (!m_contextMenu) {
        // Created once without a parent and reused; the destructor deletes it. It is still empty
        // when returned here and is filled when it is about to show.
        m_contextMenu = new QMenu;
        m_contextMenu->setObjectName(QStringLiteral("localExplorerContextMenu"));
        // Rebuilt each time it opens: titles, check marks and providers as they are now.
        connect(m_contextMenu, &QMenu::aboutToShow, this, [this] { updateContextMenu(); });
    }
    if (m_outlineView)
        m_outlineView->setFocus();
    return m_contextMenu;
}

void LocalMindMapExplorer::updateContextMenu() {
    QMenu *menu = m_contextMenu;
    if (!menu)
        return;
    clearContextMenu(menu);
    // Adds an entry and validates it on the spot, so its enabled state reflects the selection at
    // opening time. An entry becomes checkable only if validation gave it a state.
    auto add = [this](QMenu *into, const QString &title, const QString &action) {
        QAction *item = addMenuCommand(into, title, action);
        UIValidator validator(action);
        validator.setIsMenuItem(true);
        item->setEnabled(validateUserInterfaceItem(validator));
        if (validator.state()) {
            item->setCheckable(true);
            item->setChecked(*validator.state());
        }
        return item;
    };
    add(menu, explorerText("action_new_mindmap"), QStringLiteral("newDocument"));
    add(menu, explorerText("map_list_clone_map_condensed"), QStringLiteral("duplicate"));
    add(menu, explorerText("action_add_folder"), QStringLiteral("addFolder"));
    menu->addSeparator();
    add(menu, explorerText("map_list_rename"), QStringLiteral("rename"));
    add(menu, explorerText("action_move_to_folder"), QStringLiteral("moveToFolder"));
    QAction *copy = add(menu, explorerText("map_list_copy_to_cloud"), QStringLiteral("canCopyToCloud"));
    auto *copyMenu = new QMenu(menu);
    copyMenu->setObjectName(QStringLiteral("localExplorerContextCopyMenu"));
    // Filled now as well as on opening, so the submenu already has its entries when it is attached
    // to the command.
    updateCloudMenu(copyMenu);
    connect(copyMenu, &QMenu::aboutToShow, this, [this, copyMenu] { updateCloudMenu(copyMenu); });
    copy->setMenu(copyMenu);
    add(menu, explorerText("action_open_in_new_window"), QStringLiteral("openInAssistantEditor"));
    add(menu, explorerText("action_delete"), QStringLiteral("deleteItem"));
    menu->addSeparator();
    add(menu, explorerText("action_import"), QStringLiteral("importDocument"));
    add(menu, explorerText("action_import_pdf_bookmarks"), QStringLiteral("importPdf"));
    add(menu, explorerText("action_import_export_local_store"), QStringLiteral("invokeImportMindMapStore"));
    add(menu, explorerText("action_empty_trash"), QStringLiteral("emptyRecycleBin"));
    menu->addSeparator();
    // Added without a title because add() does not copy the title that validation sets; the text
    // is put on the entry right after.
    QAction *thumbnails = add(menu, QString(), QStringLiteral("toggleShowThumbnails"));
    thumbnails->setText(
        explorerText(m_showThumbnails ? "explorer_hide_thumbnails" : "explorer_show_thumbnails"));
    QMenu *sorting = menu->addMenu(explorerText("map_list_sorting"));
    sorting->setObjectName(QStringLiteral("localExplorerSortingMenu"));
    add(sorting, explorerText("map_list_sort_manually"), QStringLiteral("setSortingManually"));
    add(sorting, explorerText("map_list_sort_on_name"), QStringLiteral("setSortingByName"));
    add(sorting, explorerText("map_list_sort_on_date"), QStringLiteral("setSortingByDate"));
}

bool LocalMindMapExplorer::offersCopiesTo(const MindMapProvider &candidate) const {
    // Copying to the local provider would target the store the maps come from. copyToProvider()
    // turns that provider away as well.
    return MindMapExplorerBase::offersCopiesTo(candidate) && candidate.type() != ProviderType::Local;
}

bool LocalMindMapExplorer::openLocalMindMap(const MindMapInfoItem *map) {
    if (!map)
        return false;
    if (EditorInterface *editor = editorInterface())
        editor->openStorage(provider(), map->guid(), QVariant());
    // True says that there was a map, not that it is showing: without an editor nothing is opened
    // and the answer is the same.
    return true;
}

void LocalMindMapExplorer::newDocument() {
    MindMapStore *local = store();
    if (!local)
        return;
    QString file;
    QString title;
    // A picker closed without a choice ends the command before the store is touched.
    if (!ExplorerShellServices::instance().pickMindMapTemplate(&file, &title))
        return;
    QuorvixError error;
    const MindMapInfoItemPtr map = local->addMindMapInFolder(getSelectedFolder(), file, title, &error);
    if (!map)
        showExplorerFailure(explorerText("new_mindmap_failed_error"), error);
    // Reached after a failure too; openLocalMindMap() does nothing for a null map.
    openLocalMindMap(map.get());
}

void LocalMindMapExplorer::duplicate() {
    const MindMapInfoItemPtr map = getSelectedMindMap();
    MindMapStore *local = store();
    if (!map || !local)
        return;
    // Open editors commit first, so the copy is made from the map as it stands on screen. If that
    // fails there is no duplicate, since it would lack the latest edits.
    if (!EditorInterfaces::commitAllEditorsSavingMaps(provider(), {map->guid()}))
        return;
    const MindMapInfoItemPtr copy = local->duplicateMindMap(map.get());
    openLocalMindMap(copy.get());
}

void LocalMindMapExplorer::importDocument() {
    ExplorerShellServices::instance().importLocalMindMap(m_outlineView);
}

void LocalMindMapExplorer::importPdf() {
    MindMapStore *local = store();
    if (!local)
        return;
    const QString path = ExplorerShellServices::instance().choosePdfFile(
        explorerText("action_import_pdf_bookmarks"), m_outlineView);
    if (path.isEmpty())
        return;
    // Every way this can fail is said, with the file's name.
    const QString failed = explorerText("import_file_failed_error").arg(displayTitle(QFileInfo(path).fileName()));
    QFile file(path);
    const QByteArray data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // An empty file and one that cannot be opened are both refused here. An error string from the
    // system is passed on just when the file did not open, because an empty file that opened has
    // none to give.
    if (data.isEmpty()) {
        showExplorerFailure(failed, QuorvixErrorWithDetails(FilesErrorNotReadable,
                                                            file.isOpen() ? QString() : file.errorString()));
        return;
    }
    MindMapStoreImportTarget target(*local);
    MindMapStoreFolder *folder = getSelectedFolder();
    QuorvixError error;
    const QString id = MindMapImporter::importMindMapFromData(data, path, folder ? folder->guid() : QString(),
                                                              &target, &error);
    // An empty id is the importer's sign of failure; nothing is opened in that case.
    if (id.isEmpty()) {
        showExplorerFailure(failed, error);
        return;
    }
    if (EditorInterface *editor = editorInterface())
        editor->openStorage(provider(), id, QVariant());
}

void LocalMindMapExplorer::rename() {
    const MindMapStoreItemPtr item = getSelectedStoreItem();
    if (!item || !m_outlineView)
        return;
    const QModelIndex index = m_adapter->indexForItem(item.get());
    if (!index.isValid())
        return;
    // Calling through the base class reaches the public edit() with one argument. A subclass that
    // overrides the protected overload with three arguments would hide that name.
    static_cast<QAbstractItemView *>(m_outlineView)->edit(index);
    // Qt creates the title field as a child of the viewport, so it can be found there once edit()
    // has returned. Selecting its text lets the first key typed replace the old title.
    if (auto *editor =
            m_outlineView->viewport()->findChild<QLineEdit *>(QStringLiteral("explorerTitleEditor")))
        editor->selectAll();
}

void LocalMindMapExplorer::addFolder() {
    MindMapStore *local = store();
    if (!local)
        return;
    // The destination as the user saw it: the root while search results show.
    MindMapStoreFolder *parent = getSelectedFolder();
    // Ending the search rebuilds the outline before the folder is used, so a shared pointer keeps
    // it alive until addNewFolder() has run.
    const MindMapStoreItemPtr keepParent = parent ? parent->shared_from_this() : nullptr;
    cancelSearchFilter();
    const MindMapStoreFolderPtr folder =
        local->addNewFolder(parent, explorerText("map_list_default_folder_name"));
    if (!folder || !m_outlineView)
        return;
    m_adapter->expandParentsOf(folder.get());
    const QModelIndex index = m_adapter->indexForItem(folder.get());
    if (!index.isValid())
        return;
    m_outlineView->expand(index);
    // rename() works on the selected item, so the new folder has to be selected before it is
    // called.
    m_adapter->selectItemAlone(folder.get());
    rename();
}

void LocalMindMapExplorer::openInAssistantEditor() {
    const MindMapInfoItemPtr map = getSelectedMindMap();
    if (!map)
        return;
    ExplorerShellServices::instance().openInAssistantEditor(provider(), map->guid());
}

void LocalMindMapExplorer::moveToFolder() {
    const QList<MindMapStoreItemPtr> items = m_adapter->selectedItems();
    if (items.isEmpty())
        return;
    // Edits still pending in any editor are committed before the picker opens, so they are not
    // left behind when the maps change place.
    EditorInterfaces::commitAllEditors();
    // The selection captured now is what moves, whatever the user does meanwhile.
    QList<std::weak_ptr<MindMapStoreItem>> captured;
    for (const MindMapStoreItemPtr &item : items)
        captured << item;
    // The answer may come after this explorer or some of the items are gone. The guarded pointer
    // turns null with the explorer, and the weak pointers neither keep deleted items alive nor
    // dangle.
    QPointer<LocalMindMapExplorer> explorer = this;
    ExplorerBrowserController::selectMoveToCloudTarget(
        ProviderType::Local, [explorer, captured](const QString &guid) {
            MindMapStore *local = MindMapStore::sharedStore();
            if (!explorer || !local || guid.isEmpty())
                return;
            // A folder deleted while the picker was open moves nothing, and says so.
            const MindMapStoreFolderPtr folder = local->folderByGuid(guid);
            if (!isMoveTargetInStore(folder.get()))
                return;
            QList<MindMapStoreItemPtr> alive;
            // An item can still be in memory after it was taken out of the tree; without a parent
            // it is no longer in the store and is skipped.
            for (const std::weak_ptr<MindMapStoreItem> &weak : captured)
                if (const MindMapStoreItemPtr item = weak.lock(); item && item->parent())
                    alive << item;
            explorer->moveItems(alive, folder.get());
        });
}

// Moves maps and folders in one tree change and reports the outcome. False means that the move was
// not kept; true still allows for single folders that were refused, which are named in the
// notification. deleteMultipleSelection() depends on false to take back a new bin.
bool LocalMindMapExplorer::moveItems(const QList<MindMapStoreItemPtr> &items, MindMapStoreFolder *folder) {
    MindMapStore *local = store();
    if (!local || !isMoveTargetInStore(folder))
        return false;
    // Keeps the destination alive while the tree changes and until its title has been read for the
    // notification.
    const MindMapStoreItemPtr keepFolder = folder->shared_from_this();
    // The local maps open in any editor, outside the recycle bin, before the move.
    QStringList shown;
    for (EditorInterface *editor : EditorInterfaces::getEditorInterfaces()) {
        MindMapStorage *storage = editor ? editor->currentStorage() : nullptr;
        if (storage && storage->isLocalMindMap())
            if (const MindMapInfoItemPtr map = local->mindMapByGuid(storage->id());
                map && !isInRecycleBin(map.get()))
                shown << map->guid();
    }
    QStringList failures;
    int failed = 0;
    {
        // The inner block ends the change before any editor is closed, and a change that is not
        // kept returns from inside it, so a refused move leaves the editors as they were.
        MindMapStore::KeptTreeChange change(local);
        for (const MindMapStoreItemPtr &item : items) {
            if (!item)
                continue;
            if (item->isFolder()) {
                // A folder cannot go into itself, and the folder's own check can refuse further
                // cases. A map contains nothing, so it needs no such test.
                if (folder->isValidParentForItem(item.get()) && item.get() != folder) {
                    // The position after the last folder keeps folders together: if the last one
                    // is at index 2, the moved folder goes to 3.
                    item->moveToParent(folder, folder->indexOfLastFolder() + 1);
                } else {
                    FeedbackCenter::feedbackCenter().addItemWithTitle(
                        explorerText("explorer_unable_to_move_folder"), displayTitle(item->singleLineTitle()),
                        FeedbackStateError);
                    // The notification names two refused folders at most. With four refused, the
                    // first two are named, the third adds the ellipsis and the fourth adds
                    // nothing; the feedback center still gets an entry for each.
                    if (failed < 2)
                        failures << displayTitle(item->singleLineTitle());
                    else if (failed == 2)
                        failures << explorerText("update_checker_new_features_ellipsis");
                    ++failed;
                }
            } else {
                item->setParent(folder);
            }
        }
        if (!keepStoreTreeChange(change, items, folder))
            return false;
    }
    QList<MindMapInfoItemPtr> binned;
    // Compares before and after: a map that was open outside the bin and now lies inside it is
    // closed. This also catches maps that went along inside a moved folder and were never selected
    // themselves.
    for (const QString &guid : std::as_const(shown))
        if (const MindMapInfoItemPtr map = local->mindMapByGuid(guid); map && isInRecycleBin(map.get()))
            binned << map;
    closeEverywhere(binned);
    const QString title = explorerText(
        folder->folderKind() == StoreFolderKind::RecycleBin ? "action_delete" : "action_move_to_folder");
    if (!failures.isEmpty())
        showNotification(
            title,
            formatExplorerText(explorerText("explorer_unable_to_move_folder") + QStringLiteral(":\n%@"),
                               {failures.join(QLatin1Char('\n'))}),
            FeedbackStateError);
    else
        showNotification(
            title,
            explorerFormat("map_list_selection_moved_to_folder", {displayTitle(folder->singleLineTitle())}),
            FeedbackStateInfo);
    return true;
}

void LocalMindMapExplorer::copyToProvider(const std::shared_ptr<MindMapProvider> &target) {
    if (!target || target->type() == ProviderType::Local)
        return;
    QList<std::weak_ptr<MindMapInfoItem>> maps;
    QStringList guids;
    for (const MindMapStoreItemPtr &item : m_adapter->selectedItems())
        if (!item->isFolder()) {
            const auto map = std::static_pointer_cast<MindMapInfoItem>(item);
            maps << map;
            guids << map->guid();
        }
    // A selection holding nothing but folders ends here. Otherwise the open editors must save the
    // chosen maps first, because the copy reads their stored data and would miss unsaved edits.
    if (maps.isEmpty() || !EditorInterfaces::commitAllEditorsSavingMaps(provider(), guids))
        return;
    // The provider is held weakly through both waits, for the folder picker and for the provider's
    // own preparation, and is locked again after each. If it has gone away meanwhile, the copy is
    // dropped.
    std::weak_ptr<MindMapProvider> weakTarget = target;
    ExplorerBrowserController::selectCopyToCloudTarget(
        target->type(), [weakTarget, maps](const QString &folderId) {
            const std::shared_ptr<MindMapProvider> provider = weakTarget.lock();
            // A null folder id stops the copy, while an empty one that is not null is passed on to
            // the provider as it is.
            if (!provider || provider->type() == ProviderType::Local || folderId.isNull())
                return;
            provider->prepareCopyToCloud(int(maps.size()), [weakTarget, maps, folderId](bool proceed) {
                const std::shared_ptr<MindMapProvider> provider = weakTarget.lock();
                if (!proceed || !provider)
                    return;
                // Title and data are read when the copy runs, not when the maps were chosen, so a
                // map changed in between is copied as it is now. Maps deleted meanwhile are
                // skipped.
                for (const std::weak_ptr<MindMapInfoItem> &weak : maps)
                    if (const MindMapInfoItemPtr map = weak.lock())
                        provider->performCopyToCloud(folderId, map->singleLineTitle(),
                                                     map->getMindMapExportData());
            });
        });
}

bool LocalMindMapExplorer::isInRecycleBin(const MindMapStoreItem *item) const {
    MindMapStore *local = store();
    const MindMapStoreFolderPtr bin = local ? local->recycleBin() : nullptr;
    if (!bin || !item)
        return false;
    const MindMapStoreFolder *parent = item->parent();
    // True at any depth: for a map in folder Old inside the bin, the parent is Old, which is
    // inside the bin. The bin itself does not count, since its own parent is not the bin, so
    // callers have to test for it separately.
    return parent && (parent == bin.get() || parent->isInside(bin.get()));
}

void LocalMindMapExplorer::closeEverywhere(const QList<MindMapInfoItemPtr> &maps) {
    MindMapProvider *local = provider();
    for (const MindMapInfoItemPtr &map : maps)
        EditorInterfaces::closeInAllEditors(local, map->guid());
}

void LocalMindMapExplorer::showNotification(const QString &title, const QString &message, quint64 state) {
    FeedbackCenter::feedbackCenter().showEditorNotification(title, message, state, NotificationSeconds);
}

bool LocalMindMapExplorer::confirmDeletion(QWidget *parent, const QString &message,
                                           const QString &informative, const QString &firstButton) {
    return confirmDestructiveStep(parent, QStringLiteral("explorerDeleteAlert"), displayTitle(message), informative,
                                  firstButton);
}

void LocalMindMapExplorer::deleteItem() {
    const QList<MindMapStoreItemPtr> items = m_adapter->selectedItems();
    // Several rows take a path that moves to the bin and never erases. A single item is handled by
    // its kind and can be deleted for good if it already lies in the bin.
    if (items.size() >= 2) {
        deleteMultipleSelection();
        return;
    }
    const MindMapStoreItemPtr item = getSelectedStoreItem();
    if (!item)
        return;
    if (item->isFolder())
        deleteFolder(static_cast<MindMapStoreFolder *>(item.get()));
    else
        deleteMindMap(std::static_pointer_cast<MindMapInfoItem>(item));
}

void LocalMindMapExplorer::deleteMultipleSelection() {
    MindMapStore *local = store();
    if (!local)
        return;
    // A bin made for a move that is refused goes with it.
    MindMapStore::KeptTreeChange change(local);
    const MindMapStoreFolderPtr bin = local->assureRecycleBin();
    QList<MindMapStoreItemPtr> moving;
    // The bin and whatever is already inside it are passed over, so a mixed selection moves the
    // rest and leaves binned items in place.
    for (const MindMapStoreItemPtr &item : m_adapter->selectedItems())
        if (item.get() != bin.get() && !isInRecycleBin(item.get()))
            moving << item;
    if (!moveItems(moving, bin.get()))
        change.takeBack();
}

// Works in two stages: a map outside the bin is moved there without a question, and the same
// command on a map in the bin asks and then erases it.
void LocalMindMapExplorer::deleteMindMap(const MindMapInfoItemPtr &map) {
    MindMapStore *local = store();
    if (!map || !local)
        return;
    if (!isInRecycleBin(map.get())) {
        // Declared outside the block because the bin's title is needed for the message after the
        // change has ended.
        MindMapStoreFolderPtr bin;
        {
            MindMapStore::KeptTreeChange change(local);
            bin = local->assureRecycleBin();
            map->setParent(bin.get());
            if (!keepStoreTreeChange(change, {map}, bin.get()))
                return;
        }
        // Editors are closed once the change is kept; had it been refused, the map would still be
        // in its place and open.
        closeEverywhere({map});
        showNotification(
            explorerText("delete_mindmap_dialog_title"),
            explorerFormat("map_list_mindmap_moved_to_folder_fmt", {displayTitle(bin->singleLineTitle())}),
            FeedbackStateInfo);
        return;
    }
    if (!confirmDeletion(
            m_outlineView, explorerText("delete_mindmap_dialog_title"),
            explorerFormat("delete_mindmap_dialog_message", {displayTitle(map->singleLineTitle())}),
            explorerText("action_delete")))
        return;
    // Every editor showing the map shows none before its files go.
    if (EditorInterface *editor = editorInterface())
        if (MindMapStorage *storage = editor->currentStorage();
            storage && storage->isLocalMindMap() && storage->id() == map->guid())
            editor->openStorage(nullptr, QString(), QVariant());
    closeEverywhere({map});
    // The editors have let go of the map by now. If the store cannot delete it, the reason it
    // gives is shown with the map.
    if (QString reason; !local->deleteMindMap(map.get(), &reason))
        showItemsNotDeleted({map}, reason);
}

// Follows the same two stages as deleteMindMap(). The bin itself goes straight to the second
// stage, which is how emptyRecycleBin() works, and the root is refused altogether.
void LocalMindMapExplorer::deleteFolder(MindMapStoreFolder *folder) {
    MindMapStore *local = store();
    if (!folder || !local || folder->folderKind() == StoreFolderKind::Root)
        return;
    // Moving or deleting takes the folder out of its parent, which may hold the last reference;
    // this pointer keeps it valid until the method returns.
    const MindMapStoreItemPtr keep = folder->shared_from_this();
    const bool isBin = folder->folderKind() == StoreFolderKind::RecycleBin;
    if (!isBin && !isInRecycleBin(folder)) {
        {
            MindMapStore::KeptTreeChange change(local);
            local->moveFolderToRecycleBin(folder);
            if (!keepStoreTreeChange(change, {keep}, local->recycleBin().get()))
                return;
        }
        // As for a single map: no editor goes on with a map in the bin.
        QList<MindMapInfoItemPtr> contained;
        folder->getContainedMaps(contained);
        closeEverywhere(contained);
        // Read after the move, so the title is that of the folder's new parent.
        const QString parentTitle =
            folder->parent() ? displayTitle(folder->parent()->singleLineTitle()) : QString();
        showNotification(explorerText("action_delete_folder"),
                         explorerFormat("map_list_folder_moved_to_folder_fmt", {parentTitle}),
                         FeedbackStateInfo);
        return;
    }
    QList<MindMapInfoItemPtr> maps;
    folder->getContainedMaps(maps);
    // The question is asked when maps would be lost, and it states how many, counting those the
    // folder reports as contained. A folder without maps is deleted without asking.
    if (!maps.isEmpty()) {
        const QString message = explorerText(isBin ? "action_empty_trash" : "action_delete_folder");
        const QString button = explorerText(isBin ? "action_empty_trash" : "action_delete");
        const QString informative =
            explorerFormat("delete_folder_dialog_delete_contained_maps",
                           {displayTitle(folder->singleLineTitle()), QString::number(maps.size())});
        if (!confirmDeletion(m_outlineView, message, informative, button))
            return;
    }
    // No editor stays on a map whose files are about to go.
    closeEverywhere(maps);
    QList<MindMapInfoItemPtr> kept;
    QString reason;
    local->deleteFolder(folder, &kept, &reason);
    // The store fills this list with the maps it could not delete, so a partial failure names
    // those maps instead of passing for success.
    if (!kept.isEmpty())
        showItemsNotDeleted(QList<MindMapStoreItemPtr>(kept.cbegin(), kept.cend()), reason);
}

void LocalMindMapExplorer::emptyRecycleBin() {
    MindMapStore *local = store();
    if (const MindMapStoreFolderPtr bin = local ? local->recycleBin() : nullptr)
        deleteFolder(bin.get());
}

bool LocalMindMapExplorer::canEmptyRecycleBin() const {
    MindMapStore *local = store();
    const MindMapStoreFolderPtr bin = local ? local->recycleBin() : nullptr;
    // A store that has no bin yet counts as having an empty one, and asking does not create it,
    // unlike assureRecycleBin().
    return bin && bin->childCount() > 0;
}

bool LocalMindMapExplorer::canCopyToCloud() const {
    const QList<MindMapStoreItemPtr> items = m_adapter->selectedItems();
    if (items.isEmpty())
        return false;
    // One folder in the selection disables the command. Two maps can be copied, but two maps and a
    // folder cannot.
    for (const MindMapStoreItemPtr &item : items)
        if (item->isFolder())
            return false;
    return true;
}

} // namespace quorvix
