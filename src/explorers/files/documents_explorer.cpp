/*
 * Shows map files as rows of a table and keeps that table and the window's editor on the same map.
 * refreshListing builds the rows from the recent list or from search matches, hands them to the
 * adapter and then selects the editor's map; a selection made by the user goes the other way and
 * opens the map. The navigation lock keeps these two directions from setting each other off.
 * Changes that arrive while the explorer is inactive are noted and caught up in onActivated. Menu
 * and toolbar commands are validated first, then act on the selected row.
 */
#include "explorers/files/documents_explorer.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QVBoxLayout>

#include "explorers/base/explorer_alerts.h"
#include "explorers/base/explorer_shell_services.h"
#include "explorers/base/explorer_texts.h"
#include "explorers/browser/explorer_browser_controller.h"
#include "model/custom_image_store.h"
#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "platform/notification_center.h"
#include "platform/quorvix_error.h"
#include "platform/user_defaults.h"
#include "store/document_services.h"
#include "store/document_url_cache.h"
#include "store/documents_provider.h"
#include "store/editor_interface.h"
#include "store/editor_interfaces.h"
#include "store/mind_map_providers.h"
#include "store/mind_map_search_cache.h"
#include "store/mind_map_search_info.h"
#include "store/mind_map_storage.h"
#include "window/kit/action_router.h"
#include "window/kit/segmented_control.h"
#include "window/kit/ui_validator.h"
#include "window/kit/window_images.h"
#include "window/shell/window_notifications.h"

namespace quorvix {

namespace {

constexpr double DocumentsNotificationSeconds = 6;

// The names respondsToAction claims for this class. A new command also needs a branch in
// validateUserInterfaceItem, which refuses names it does not know, and one in performAction unless
// the base class carries it out.
const QStringList &documentsExplorerCommands() {
    static const QStringList commands = {
        QStringLiteral("toggleShowThumbnails"), QStringLiteral("refreshListing"), QStringLiteral("newDocument"),
        QStringLiteral("clearHistory"),         QStringLiteral("importDocument"), QStringLiteral("importPdf"),
        QStringLiteral("canCopyToCloud"),       QStringLiteral("duplicate"),      QStringLiteral("openInAssistantEditor"),
        QStringLiteral("delete"),               QStringLiteral("rename")};
    return commands;
}

bool askBeforeTrashing(QWidget *parent, const QString &fileName) {
    return confirmDestructiveStep(parent, QStringLiteral("documentsDeleteAlert"),
                                  explorerText("explorer_delete_file_title"),
                                  explorerFormat("explorer_delete_file_message", {displayTitle(fileName)}),
                                  explorerText("action_delete"));
}

} // namespace

// Brackets every selection change and open the explorer makes itself.
class DocumentsExplorer::NavigationLock {
public:
    // A counter rather than a flag, so that with nested locks the explorer stays locked until the
    // outermost one is gone.
    explicit NavigationLock(DocumentsExplorer *explorer) : m_explorer(explorer) { ++m_explorer->m_navigationLock; }
    ~NavigationLock() { --m_explorer->m_navigationLock; }

private:
    DocumentsExplorer *m_explorer;
};

// Without given services the shared instance is used. The adapter must exist before the thumbnail
// choice is set up with it, and the saved choice is read after that set-up.
DocumentsExplorer::DocumentsExplorer(int mode, DocumentServices *services, QObject *parent)
    : MindMapExplorerBase(mode, parent), m_services(services ? services : &DocumentServices::instance()) {
    confirmDelete = askBeforeTrashing;
    m_adapter = new FileListAdapter(this, this);
    m_renameSupported = mode == ExplorerModeBrowsing;
    m_thumbnails.setUp(m_adapter, mode);
    MindMapProvider *files = provider();
    // Without a provider ids are taken as case sensitive, so two paths that differ in case alone
    // stay different maps.
    m_adapter->setCaseSensitive(files ? files->hasCaseSensitiveIds() : true);
    m_adapter->setDisplayFilesGrayed(isFolderTargetExplorerMode(mode));
    m_adapter->setReadOnly(!m_renameSupported);
    m_thumbnails.read(showThumbnailsDefaultsKey());

    m_invalidateTimer.setSingleShot(true);
    m_invalidateTimer.setInterval(ThumbnailInvalidationDelayMs);
    connect(&m_invalidateTimer, &QTimer::timeout, this, [this] { delayedInvalidateThumbnails(); });

    NotificationCenter &center = NotificationCenter::defaultCenter();
    // The handlers capture this explorer as a bare pointer. The last argument names it as owner,
    // which is how the destructor finds and removes all three observers.
    center.addObserver(
        customImagesChangedNotification, m_services->thumbnailImages().get(),
        [this](const Notification &) { thumbnailsChanged(); }, this);
    center.addObserver(
        DocumentsURLCacheChangeNotification, nullptr, [this](const Notification &) { refreshListing(); }, this);
    center.addObserver(
        AfterChangingMindMapNotification, nullptr, [this](const Notification &) { currentMindMapChanged(); }, this);
}

// Observers go first, so that no notification reaches a half-destroyed explorer. The search bar is
// released only if it still points here, since another explorer may have taken it over. The table
// may outlive this object or be gone already, hence the null checks before it is detached.
DocumentsExplorer::~DocumentsExplorer() {
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
    if (m_searchBar && m_searchBar->target() == this)
        m_searchBar->setTarget(nullptr);
    if (m_tableView)
        m_tableView->setController(nullptr);
    m_adapter->setTableView(nullptr);
    // The menu was made without a parent, so nothing else deletes it; if it is already gone the
    // pointer is null and this does nothing.
    delete m_contextMenu;
}

MindMapProvider *DocumentsExplorer::provider() const {
    // The pointer is borrowed from the services' shared pointer: callers must not delete it and
    // must expect null.
    return m_services ? m_services->provider().get() : nullptr;
}

QString DocumentsExplorer::showThumbnailsDefaultsKey() {
    return QStringLiteral("DocumentsExplorer.ShowThumbnails");
}

// ---- view ----

QWidget *DocumentsExplorer::loadView() {
    const FileListColumn column = makeFileListColumn(QStringLiteral("documentsExplorer"), m_adapter, this);
    m_toolbar = column.toolbar;
    m_tableView = column.table;
    m_tableView->setObjectName(QStringLiteral("documentsExplorerTable"));
    m_tableView->setEmptyText(explorerText("caption_recent_files_list"));
    setupToolbar();
    // Connected once the column is made, because the signal belongs to the selection model this
    // table has by then.
    connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableViewSelectionDidChange(); });
    // Needs m_tableView, so it comes after the column. If the explorer is not active yet, this
    // only notes a missed change and onActivated fills the list.
    refreshListing();
    return column.view;
}

void DocumentsExplorer::setupToolbar() {
    // In the other modes the strip is hidden and m_toolbarItem stays null, which windowDidUpdate
    // checks before it validates the segments.
    if (explorerMode() != ExplorerModeBrowsing) {
        m_toolbar->hide();
        return;
    }
    auto segment = [](const char *image, const char *system, const char *tip, const char *action,
                      ActionResponder *target) {
        return stripSegment(image, system, explorerText(tip), action, target);
    };
    // Open… has no target: it reaches the window's open panel.
    m_toolbarItem = addCommandSegments(
        {segment("create_document", "document-new", "action_add", "newDocument", this),
         segment("folder_open", "document-open", "action_open", "openDocument", nullptr),
         segment("cloud_upload", "document-send", "map_list_copy_to_cloud", "canCopyToCloud", this),
         segment("delete", "user-trash", "action_delete", "delete", this)},
        m_toolbar, QStringLiteral("documentsExplorer"),
        {{"action_new_mindmap", "newDocument"}, {"map_list_clone_map_condensed", "duplicate"}});
    const double height = m_toolbar->addSegmentedControlItems({m_toolbarItem.data()});
    m_toolbar->setFixedHeight(int(height));
}

void DocumentsExplorer::onActivated() {
    if (m_missedChange) {
        // Cleared before the refresh, because refreshListing sets it again if the explorer is
        // still inactive; clearing it afterwards would lose that note. However many changes were
        // missed, one refresh makes up for them.
        m_missedChange = false;
        refreshListing();
    }
}

// ---- listing ----

FileListItemPtr DocumentsExplorer::makeItem(const QString &filePath, const QString &mindMapId) const {
    auto item = std::make_shared<FileListItem>(FileListItemType::MindMap);
    item->setFileName(QFileInfo(filePath).fileName());
    // The item's path holds the map's id, not a display path. The commands below pass item->path()
    // to the services and the editor as that id, and selectCurrentMindMap compares it with the
    // storage's id.
    item->setPath(mindMapId);
    const QFileInfo info(filePath);
    if (info.isFile() && info.isReadable()) {
        item->setSize(quint64(info.size()));
        item->setModified(info.lastModified());
    }
    return item;
}

void DocumentsExplorer::refreshListing() {
    // Under the navigation lock a refresh is dropped, so the rows are not replaced while the
    // explorer is changing the selection or opening a map. Outside browsing mode the list is never
    // filled here.
    if (m_navigationLock > 0 || !m_tableView || explorerMode() != ExplorerModeBrowsing)
        return;
    if (!active()) {
        m_missedChange = true;
        return;
    }
    ++m_listingCount;
    FileListItems items;
    DocumentURLCache *recent = m_services->urlCache();
    if (m_searchFilter.isEmpty()) {
        m_tableView->setEmptyText(explorerText("caption_recent_files_list"));
        if (recent)
            for (const DocumentURLCacheItemPtr &entry : recent->items())
                if (entry && !entry->mindMapId().isEmpty())
                    items << makeItem(entry->url().toLocalFile(), entry->mindMapId());
    } else {
        m_tableView->setEmptyText(explorerText("map_list_no_search_matches"));
        MindMapProvider *files = provider();
        // The search cache is asked for anew with each filtered listing. Without a search bar the
        // match is not a full-text one, and without a cache the list comes out empty.
        const std::shared_ptr<MindMapSearchCache> cache = files ? files->buildSearchCache() : nullptr;
        const bool fullText = m_searchBar && m_searchBar->fullTextSearch();
        if (cache)
            for (const MindMapSearchInfoPtr &match : cache->getSearchMatches(m_searchFilter, fullText)) {
                // A null match yields an empty URL too, so the one test below drops both cases.
                const QUrl url = match ? m_services->securityScopedURLForFileId(match->mindMapId()) : QUrl();
                if (url.isEmpty())
                    continue; // a match without an address is left out
                items << makeItem(url.toLocalFile(), match->mindMapId());
            }
    }
    // Both sources are sorted here, before the adapter takes the items, so that row numbers looked
    // up afterwards fit the order shown.
    sortFileListItems(items, false);
    m_adapter->assignItems(items);
    // The new rows replace those the selection stood on, so the editor's map has to be found and
    // selected again.
    selectCurrentMindMap();
}

void DocumentsExplorer::selectCurrentMindMap() {
    if (isFolderTargetExplorerMode(explorerMode()) || m_navigationLock > 0 || !m_tableView)
        return;
    EditorInterface *editor = editorInterface();
    MindMapStorage *storage = editor ? editor->currentStorage() : nullptr;
    if (!storage || storage->provider() != provider())
        return; // another provider's map: the selection stays
    const QString id = storage->id();
    // Stays -1 when no row has the editor's id, for example when the search filter leaves that map
    // out; the selection is then cleared rather than left on another map.
    int found = -1;
    for (int row = 0; row < m_adapter->items().size(); ++row)
        if (m_adapter->sourcePathIsEqualToPath(m_adapter->items().at(row)->path(), id)) {
            found = row;
            break;
        }
    QItemSelectionModel *selection = m_tableView->selectionModel();
    // Changing the selection calls tableViewSelectionDidChange at once. The lock makes that call
    // return; without it, following the editor would ask the editor to open the map again.
    NavigationLock lock(this);
    if (found >= 0) {
        const QModelIndex index = m_adapter->index(found);
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_tableView->scrollTo(index);
    } else if (selection->hasSelection()) {
        selection->clearSelection();
    }
}

void DocumentsExplorer::currentMindMapChanged() {
    // refreshListing would note an inactive explorer itself, but it returns without a note when
    // there is no table, so both cases are recorded here.
    if (!active() || !m_tableView) {
        m_missedChange = true;
        return;
    }
    refreshListing();
}

FileListItemPtr DocumentsExplorer::selectedMindMapItem() const {
    if (!m_tableView || !m_tableView->selectionModel())
        return nullptr;
    // Commands work on one map: should several indexes be selected, the first one counts. With no
    // selection the answer is null, which callers must check.
    const QModelIndexList rows = m_tableView->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? nullptr : m_adapter->itemForIndex(rows.first());
}

void DocumentsExplorer::tableViewSelectionDidChange() {
    // Selections made by the explorer itself arrive under the lock and stop here; the others come
    // from the user and open the map.
    if (explorerMode() != ExplorerModeBrowsing || m_navigationLock > 0)
        return;
    if (const FileListItemPtr item = selectedMindMapItem())
        openInEditor(item->path());
}

void DocumentsExplorer::openInEditor(const QString &mindMapId) {
    EditorInterface *editor = editorInterface();
    MindMapProvider *files = provider();
    if (!editor || !files || mindMapId.isEmpty())
        return;
    // Held for the length of the call, so a change notification sent during it neither rebuilds
    // the list nor moves the selection. What the editor finishes after the call returns is no
    // longer covered.
    NavigationLock lock(this);
    editor->asyncOpenMindMap(files->id(), mindMapId, QVariant());
}

void DocumentsExplorer::openMadeMap(const QString &mindMapId) {
    if (mindMapId.isEmpty())
        return;
    // Must come before openInEditor: the refresh that brings back the full list would be dropped
    // under the lock taken there.
    cancelSearchFilter();
    openInEditor(mindMapId);
}

// ---- search ----

void DocumentsExplorer::searchBarChanged(bool) {
    // A filter typed earlier does not carry over: the list goes back to the recent files, and the
    // bar, if there is one, is enabled with an empty field.
    cancelSearchFilter();
    if (m_searchBar)
        m_searchBar->setEnabled(true);
}

void DocumentsExplorer::cancelSearchFilter() {
    if (m_searchBar && !m_searchBar->text().isEmpty())
        m_searchBar->setText(QString());
    // Cleared directly as well, so that it works without a search bar or with a field that is
    // already empty. The listing is then rebuilt even if no filter was set.
    m_searchFilter.clear();
    searchFilterChanged();
}

// ---- thumbnails ----

void DocumentsExplorer::fetchThumbnail(const FileListItemPtr &item) {
    if (!item)
        return;
    // The services read the file through the capped container reader; a
    // damaged or oversized file gives no image and keeps its type picture.
    // A map an editor shows is drawn from memory; a large one comes later, the row
    // showing the empty picture until then.
    const std::weak_ptr<FileListItem> weak = item;
    // An image may come back at once or later through the callback. The callback holds the item
    // weakly, because a new listing may have replaced the row by then; a late picture for a
    // dropped row, or a null one, is ignored.
    const QImage image = m_services->getThumbnailForFileId(item->path(), this, [this, weak](const QImage &drawn) {
        const FileListItemPtr shown = weak.lock();
        if (!shown || drawn.isNull())
            return;
        shown->setThumbnail(drawn);
        if (m_tableView)
            m_tableView->viewport()->update();
    });
    // A null image marks the row as having no thumbnail for now; a picture drawn later still
    // replaces that through the callback.
    if (image.isNull())
        item->setThumbnailUnavailable(true);
    else
        item->setThumbnail(image);
}

void DocumentsExplorer::setShowThumbnails(bool show) {
    // Turning thumbnails on rebuilds the listing if choose answers true; turning them off does
    // not.
    if (m_thumbnails.choose(show, showThumbnailsDefaultsKey()) && show)
        refreshListing();
}

void DocumentsExplorer::thumbnailsChanged() {
    // With the 100 ms delay, changes at 0, 40 and 80 ms lead to one invalidation at about 180 ms.
    // While the explorer is inactive or thumbnails are hidden, changes are ignored.
    if (active() && m_thumbnails.shown())
        m_invalidateTimer.start(); // restarts: a burst invalidates once, after the last change
}

void DocumentsExplorer::delayedInvalidateThumbnails() {
    ++m_invalidations;
    m_adapter->invalidateThumbnails();
}

// ---- menus ----

QMenu *DocumentsExplorer::menuForEvent(QContextMenuEvent *event) {
    if (explorerMode() != ExplorerModeBrowsing || !m_tableView)
        return nullptr;
    // The menu is made on first use and kept; later calls refill the same object, so callers must
    // not delete it.
    if (!m_contextMenu) {
        m_contextMenu = new QMenu;
        m_contextMenu->setObjectName(QStringLiteral("documentsExplorerContextMenu"));
        connect(m_contextMenu, &QMenu::aboutToShow, this, [this] { updateContextMenu(); });
    }
    if (event) {
        // indexAt expects viewport coordinates, so the global position is converted first. A click
        // below the last row gives an invalid index and leaves the selection alone, as does a call
        // without an event.
        const QModelIndex index = m_tableView->indexAt(m_tableView->viewport()->mapFromGlobal(event->globalPos()));
        // The row becomes the selection, and so the map shown (the selection
        // opens it): the list never shows one file selected while the window
        // shows another.
        if (index.isValid())
            m_tableView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
    m_tableView->setFocus();
    // Filled here so that the returned menu is complete before it is shown; aboutToShow fills it
    // again in case the selection has changed since.
    updateContextMenu();
    return m_contextMenu;
}

void DocumentsExplorer::updateContextMenu() {
    QMenu *menu = m_contextMenu;
    if (!menu)
        return;
    // The old entries go first, or each opening would add a second set. The entries that need a
    // map are then added only if a row is selected.
    clearContextMenu(menu);
    auto add = [this](QMenu *into, const QString &title, const QString &action) {
        return addMenuCommand(into, title, action);
    };
    add(menu, explorerText("action_new_mindmap"), QStringLiteral("newDocument"));
    QAction *open = menu->addAction(explorerText("action_open"));
    open->setObjectName(QStringLiteral("openDocument"));
    // This explorer does not handle openDocument itself, so the router is asked for a target at
    // the moment of the click. If it finds none, nothing happens.
    connect(open, &QAction::triggered, this, [this] {
        // The window's open panel, as the strip's Open… segment.
        if (ActionRouter *router = ActionRouter::routerForWidget(m_tableView))
            if (ActionResponder *target = router->targetForAction(QStringLiteral("openDocument")))
                target->performAction(QStringLiteral("openDocument"), 0, nullptr);
    });
    add(menu, explorerText("map_list_clone_map_condensed"), QStringLiteral("duplicate"));
    if (selectedMindMapItem()) {
        menu->addSeparator();
        if (m_renameSupported)
            add(menu, explorerText("map_list_rename"), QStringLiteral("rename"));
        QAction *copy = add(menu, explorerText("map_list_copy_to_cloud"), QStringLiteral("canCopyToCloud"));
        auto *copyMenu = new QMenu(menu);
        copyMenu->setObjectName(QStringLiteral("documentsExplorerContextCopyMenu"));
        updateCloudMenu(copyMenu);
        // The submenu was filled above and is filled again whenever it opens, so its targets are
        // current even if the parent menu stays open.
        connect(copyMenu, &QMenu::aboutToShow, this, [this, copyMenu] { updateCloudMenu(copyMenu); });
        copy->setMenu(copyMenu);
        add(menu, explorerText("action_open_in_new_window"), QStringLiteral("openInAssistantEditor"));
        add(menu, explorerText("action_delete"), QStringLiteral("delete"));
    }
    add(menu, explorerText("action_clear_history"), QStringLiteral("clearHistory"));
    if (m_thumbnails.offered()) {
        menu->addSeparator();
        add(menu, m_thumbnails.toggleTitle(), QStringLiteral("toggleShowThumbnails"));
    }
    add(menu, explorerText("action_refresh"), QStringLiteral("refreshListing"));
}

bool DocumentsExplorer::offersCopiesTo(const MindMapProvider &candidate) const {
    // These maps already belong to the Files provider, so it is not offered as a copy target;
    // copyToProvider makes the same check.
    return candidate.type() != ProviderType::Files;
}

// ---- validation ----

void DocumentsExplorer::windowDidUpdate() {
    if (active() && m_toolbar && m_toolbarItem)
        m_toolbar->validateSegmentedControlItems();
}

bool DocumentsExplorer::respondsToAction(const QString &action) const {
    return documentsExplorerCommands().contains(action) || MindMapExplorerBase::respondsToAction(action);
}

// Serves both the display of commands and performAction, which runs nothing this refuses. Commands
// on a file need browsing mode and a selected row, and a name without a branch here is refused.
bool DocumentsExplorer::validateUserInterfaceItem(UIValidator &item) {
    const QString &action = item.action();
    if (action == QLatin1String("toggleShowThumbnails"))
        return m_thumbnails.validateToggle(item);
    if (action == QLatin1String("refreshListing"))
        return true;
    const bool browsing = explorerMode() == ExplorerModeBrowsing;
    if (action == QLatin1String("newDocument") || action == QLatin1String("clearHistory") ||
        action == QLatin1String("importDocument") || action == QLatin1String("importPdf"))
        return browsing;
    if (action == QLatin1String("canCopyToCloud") || action == QLatin1String("duplicate") ||
        action == QLatin1String("openInAssistantEditor") || action == QLatin1String("delete"))
        return browsing && selectedMindMapItem() != nullptr;
    if (action == QLatin1String("rename"))
        return m_renameSupported && selectedMindMapItem() != nullptr;
    return false;
}

void DocumentsExplorer::performAction(const QString &action, qint64 tag, QAction *sender) {
    // Checked again at the moment of running, because the selection may have changed since the
    // command was last shown as enabled.
    UIValidator check(action);
    if (!validateUserInterfaceItem(check))
        return;
    if (action == QLatin1String("toggleShowThumbnails"))
        toggleShowThumbnails();
    else if (action == QLatin1String("refreshListing"))
        refreshListing();
    else if (action == QLatin1String("clearHistory"))
        clearHistory();
    else if (action == QLatin1String("openInAssistantEditor"))
        openInAssistantEditor();
    else if (action == QLatin1String("delete"))
        deleteFile();
    else if (action == QLatin1String("canCopyToCloud"))
        return; // its menu carries the work
    else
        MindMapExplorerBase::performAction(action, tag, sender);
}

// ---- commands ----

void DocumentsExplorer::newDocument() {
    QString templateFile;
    QString title;
    // A cancelled template choice ends the command before anything is created.
    if (!ExplorerShellServices::instance().pickMindMapTemplate(&templateFile, &title))
        return;
    EditorInterface *editor = editorInterface();
    MindMapProvider *files = provider();
    if (!files)
        return;
    // The map open in the editor, or null without an editor, goes along as the reference. An empty
    // id from the provider stops in openMadeMap.
    openMadeMap(
        files->createNewMindMapWithReference(editor ? editor->currentStorage() : nullptr, templateFile, title));
}

void DocumentsExplorer::duplicate() {
    const FileListItemPtr item = selectedMindMapItem();
    if (!item)
        return;
    // Editors holding this map have to commit first; if they do not, nothing is copied.
    if (!EditorInterfaces::commitAllEditorsSavingMaps(provider(), {item->path()}))
        return;
    openMadeMap(m_services->duplicateMindMap(item->path()));
}

void DocumentsExplorer::importDocument() {
    openMadeMap(m_services->importNonNativeMindMap());
}

void DocumentsExplorer::openInAssistantEditor() {
    const FileListItemPtr item = selectedMindMapItem();
    if (!item)
        return;
    ExplorerShellServices::instance().openInAssistantEditor(provider(), item->path());
}

void DocumentsExplorer::rename() {
    const FileListItemPtr item = selectedMindMapItem();
    if (!m_renameSupported || !item || !m_tableView)
        return;
    // Only starts editing in the row. The new name comes back through renameFileItem, the
    // adapter's delegate call, which does the actual renaming.
    const QModelIndex index = m_adapter->indexForItem(item.get());
    m_tableView->setFocus();
    m_tableView->editRow(index);
}

void DocumentsExplorer::renameFileItem(const FileListItemPtr &item, const QString &newName) {
    if (!item)
        return;
    // The name passed the formatter; the services refuse an existing target
    // and show a failure as the error notification, the file keeping its name.
    QuorvixError error;
    // The error is not read here, because the services report it themselves. deleteFile differs:
    // it shows the failure itself.
    m_services->renameMindMap(item->path(), newName, &error);
}

void DocumentsExplorer::deleteFile() {
    const FileListItemPtr item = selectedMindMapItem();
    if (!item)
        return;
    // An unset confirmDelete counts as a no, so nothing is deleted without a question having been
    // answered.
    if (!confirmDelete || !confirmDelete(view(), item->fileName()))
        return;
    QuorvixError error;
    if (!m_services->deleteMindMap(item->path(), &error))
        FeedbackCenter::feedbackCenter().showEditorNotification(
            explorerText("error_caption"), error.description.isEmpty() ? error.failureReason : error.description,
            FeedbackStateError, DocumentsNotificationSeconds);
}

void DocumentsExplorer::copyToProvider(const std::shared_ptr<MindMapProvider> &target) {
    const FileListItemPtr item = selectedMindMapItem();
    if (!target || target->type() == ProviderType::Files || !item ||
        !EditorInterfaces::commitAllEditorsSavingMaps(provider(), {item->path()}))
        return;
    // The id is copied because the user may select another row before the folder is chosen. For
    // the same reason of delay, the explorer and the target are held weakly and checked again at
    // each step.
    const QString path = item->path();
    std::weak_ptr<MindMapProvider> weakTarget = target;
    QPointer<DocumentsExplorer> self(this);
    ExplorerBrowserController::selectCopyToCloudTarget(target->type(), [self, weakTarget, path](const QString &folderId) {
        const std::shared_ptr<MindMapProvider> provider = weakTarget.lock();
        // A null folder id ends the copy. An empty but non-null one passes, so a chooser can use
        // it as a valid answer.
        if (!self || !provider || folderId.isNull())
            return;
        provider->prepareCopyToCloud(1, [self, weakTarget, path, folderId](bool proceed) {
            const std::shared_ptr<MindMapProvider> provider = weakTarget.lock();
            if (proceed && self && provider)
                self->m_services->copyToCloud(path, provider.get(), folderId);
        });
    });
}

void DocumentsExplorer::clearHistory() {
    // The list is not refreshed here; it is rebuilt when DocumentsURLCacheChangeNotification
    // arrives.
    m_services->clearHistory();
}

} // namespace quorvix
