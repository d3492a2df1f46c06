#pragma once

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "explorers/base/mind_map_explorer_base.h"
#include "explorers/cloud/breadcrumb_bar.h"
#include "explorers/filelist/cloud_table_view.h"
#include "explorers/filelist/file_list_adapter.h"
#include "explorers/filelist/file_list_thumbnails_choice.h"
#include "store/cloud/cloud_lister_task.h"
#include "store/cloud/cloud_service.h"
#include "store/network_controller.h"
#include "window/kit/toolbar_background.h"
#include "window/kit/toolbar_segment.h"
#include "window/toolbar/mind_map_search_field.h"

namespace quorvix {

class CloudService;

// The base of every cloud service's explorer: one folder of the service at a
// time as a flat list under a breadcrumb bar, the stack of folders the user
// went down, listing and search through the service's lister, the service's
// state and the network followed, and the file commands with their toolbar,
// context menu and drags. The explorer never runs a file operation itself:
// it hands the user's choice to its service, which reports the outcome and
// announces the changed folder, upon which the explorer lists again.
//
// A service's explorer subclasses it and fills in the hooks: the lister
// (instantiateLister), the folder-changed notification (observe it in
// loadView through observeFolderChangedNotification), the stack for the open
// map, the breadcrumb path items and navigation, the picker's answer and the
// folder capabilities. Settings are kept under keys made from the concrete
// class name (explorerClassName()).
class CloudExplorer : public MindMapExplorerBase,
                      public CloudListerDelegate,
                      public BreadcrumbBarListener,
                      public NetworkControllerObserver,
                      public CloudTableViewDelegate,
                      public FileListAdapterDelegate {
    Q_OBJECT
public:
    CloudExplorer(int mode, std::shared_ptr<CloudService> service, QObject *parent = nullptr);
    ~CloudExplorer() override;

    // ---- what the explorer works on ----
    CloudService *cloudService() const { return m_cloudService.get(); }
    MindMapProvider *provider() const override;
    CloudListerTask *lister() const { return m_lister.get(); }
    // The concrete class name without namespace: the stem of the settings keys.
    virtual QString explorerClassName() const;

    // ---- hooks of each service's explorer ----
    // A new lister of the service; the explorer becomes its delegate.
    virtual std::shared_ptr<CloudListerTask> instantiateLister() { return nullptr; }
    // Called with the stack emptied when the service became ready: push the
    // folders down to the open map's folder (not in folder-target modes);
    // always leave at least the root on the stack.
    virtual void rebuildStackForCurrentMindMap() {}
    // The bar's items from the first folder below the root to the folder.
    virtual BreadcrumbBarPathItems getBreadcrumbPathItems(const QString &folderId) {
        (void)folderId;
        return {};
    }
    // From the bar: when possible, rebuild the stack down to the path and list it.
    void navigateToBreadcrumbPath(const QString &path) override { (void)path; }
    // The picker's answer by mode (see the mode table).
    QString selectedBrowserItem() const override;
    // What the folder shown allows; the base allows everything.
    virtual FolderCapabilities folderCapabilities() const { return AllFolderCapabilities; }
    // Whether two folder ids name the same folder (as the provider compares ids).
    virtual bool isSameFolderId(const QString &a, const QString &b) const;

    // ---- lister ----
    void cancelLister();
    // The lister's answer: shown (showListerResult), then the toolbar and
    // the busy mark follow, and commands kept while it listed may run.
    void listerCompleted(const std::optional<FileListItems> &items, const QString &folderId,
                         ListerResult result) final;
    // How an answer is shown; a service's explorer may show it otherwise.
    virtual void showListerResult(const std::optional<FileListItems> &items, const QString &folderId,
                                  ListerResult result);
    bool listerBusy() const;

    // ---- service state ----
    CloudServiceState cloudState() const { return m_cloudState; }
    bool cloudLinked() const { return m_cloudLinked; }
    void refreshCloudState();
    void performCloudStateChanged();
    void cloudStateChanged();
    void cloudUserTaskChanged();

    // ---- activation and network ----
    void onActivated() override;
    void onDeactivated() override;
    void onlineStateChanged(bool online) override;
    bool observingNetwork() const { return m_observingNetwork; }
    // NetworkController's state (the explorers ask the shared controller).
    static bool isOnline();

    // ---- path stack ----
    const QStringList &pathStack() const { return m_pathStack; }
    QString pathStackTop() const { return m_pathStack.isEmpty() ? QString() : m_pathStack.last(); }
    bool canChangePathStack() const;
    void pushPath(const QString &folderId);
    void popPath();
    void refreshListing();
    quint32 getFileListItemTypeFilter() const;
    // Sets the stack as it stands (the hooks rebuild it with this).
    void setPathStack(const QStringList &stack) { m_pathStack = stack; }
    // The id of the map the window's editor shows when it is this cloud's;
    // null otherwise, and in the folder-target modes unless asked for there.
    QString shownMapId(bool inFolderTargetModes = false) const;

    // ---- following the open map ----
    void selectCurrentMindMap();
    void currentMindMapChanged(const void *sender);
    FileListItemPtr selectedFileListItem() const;
    // The selected row's item while linked, also while the lister works
    // (what the context menu is made for).
    FileListItemPtr selectedRowItem() const;
    // The selected item when a link picker may answer it (a file for a
    // document link, a picture, a map); null otherwise and in other modes.
    FileListItemPtr pickableSelectedItem() const;
    FileListItemPtr selectedMindMapItem() const;
    void tableViewSelectionDidChange();
    void tableViewDoubleClicked();
    void tableViewMoveLeft(QObject *sender) override;
    void tableViewEnterKeyDown(QObject *sender) override;
    void goBack() { popPath(); }

    // ---- breadcrumb ----
    BreadcrumbBarPathItems getSearchPathItems() const;

    // ---- search ----
    bool isSearchTarget() const override { return true; }
    void searchFilterChanged() override;
    // Whether the service's lister can search (a WebDAV server cannot).
    bool canSearch();

    // ---- settings ----
    QString showThumbnailsDefaultsKey() const;
    QString sortOnDateDefaultsKey() const;
    QString filterAllFileTypesKey() const;
    bool canShowThumbnails() const { return m_thumbnails.offered(); }
    bool showThumbnails() const { return m_thumbnails.shown(); }
    bool sortOnDate() const { return m_sortOnDate; }
    bool filterAllFileTypes() const { return m_filterAllFileTypes; }
    void setShowThumbnails(bool show);
    void toggleShowThumbnails() { setShowThumbnails(!m_thumbnails.shown()); }
    void setSortOnDate(bool onDate);
    void setFilterAllFileTypes(bool all);
    void thumbnailsChanged();
    int refreshLock() const { return m_refreshLock; }

    // ---- the file list's questions ----
    void renameFileItem(const FileListItemPtr &item, const QString &newName) override;
    bool allowInplaceEditing() override;
    bool moveSourceItem(const FileListItemPtr &item, const FileListItemPtr &folder) override;
    bool allowCloudImageDrag() override;
    void fetchThumbnail(const FileListItemPtr &item) override;
    bool hasUnsentChanges(const FileListItemPtr &item) override;

    // ---- commands ----
    bool isIdle() const;
    // Runs a command of the user's at once when the explorer is idle; while
    // it lists or its service runs a task (such as the download of the map
    // the same click opened) the command is kept, the busy mark shown, and
    // it runs on the item it was chosen for when that work ends.
    void runCommand(const FileListItemPtr &item, const std::function<void()> &command);
    int pendingCommandCount() const { return int(m_pendingCommands.size()); }
    // Shown beside the breadcrumb while the explorer lists or its service works.
    QLabel *busyMark() const { return m_busyMark; }
    bool respondsToAction(const QString &action) const override;
    bool validateUserInterfaceItem(UIValidator &item) override;
    void performAction(const QString &action, qint64 tag, QAction *sender) override;
    void windowDidUpdate() override;
    QMenu *menuForEvent(QContextMenuEvent *event) override;
    QMenu *contextMenu() const { return m_contextMenu; }
    void updateContextMenu();
    void updateCloudMenu(QMenu *menu) override;
    void newDocument() override;
    void addFolder() override;
    void rename() override;
    void deleteItem();
    void duplicate() override;
    void moveToFolder() override;
    void copyToProvider(const std::shared_ptr<MindMapProvider> &target) override;
    void openInAssistantEditor();
    void convert();
    void viewDocument();
    void importDocument() override;
    void makeOfflineAvailable();
    void undoOfflineAvailable();
    void synchronize();
    // Every open editor commits its map, with listings held off meanwhile. False when the map at
    // `mapPath` could not be saved (its editor shows why): its file is older than what is shown.
    bool lockedCommitEditor(const QString &mapPath = QString());

    // ---- what the user is asked (tests replace them) ----
    // The file-name dialog: the cleaned name, or none when cancelled or empty.
    virtual std::optional<QString> selectNewFileName(int dialogMode, const QString &initialName);
    // The delete question; true deletes.
    virtual bool confirmDelete(const QString &message, const QString &informative);
    // The outline files to import ("txt", "opml", "mm"); empty when cancelled.
    virtual QStringList getFilesToImport();

    // ---- views ----
    FileListAdapter *adapter() const { return m_adapter; }
    CloudTableView *tableView() const { return m_tableView; }
    BreadcrumbBar *breadcrumbBar() const { return m_breadcrumbBar; }
    ToolbarBackground *toolbar() const { return m_toolbar; }
    ToolbarBackground *pathContainer() const { return m_pathContainer; }
    QString emptyText() const;

protected:
    QWidget *loadView() override;
    void searchBarChanged(bool replaced) override;
    // Lists again when the service's folder-changed notification names the
    // folder shown (under `userInfoKey`), or while search results show.
    void observeFolderChangedNotification(const QString &name, const QString &userInfoKey);
    void folderChanged(const QString &folderId);
    void setEmptyText(const QString &text);

private:
    void setupToolbar();
    void schedulePendingCommands();
    void runPendingCommands();
    void updateBusyMark();
    bool isMenuCommand(const QString &action) const;
    // Enabled while linked where the lister can search; else disabled, with
    // the reason in place of the placeholder where it cannot.
    void updateSearchField();
    void showListingError(bool popAfterwards);
    void showNotification(const QString &title, const QString &message, quint64 state, double seconds);
    void selectRow(int row);
    void importFiles(const QStringList &files);

    std::shared_ptr<CloudService> m_cloudService;
    std::shared_ptr<CloudListerTask> m_lister;
    QStringList m_pathStack;
    FileListAdapter *m_adapter = nullptr;
    QPointer<CloudTableView> m_tableView;
    QPointer<ToolbarBackground> m_toolbar;
    QPointer<ToolbarBackground> m_pathContainer;
    QPointer<BreadcrumbBar> m_breadcrumbBar;
    QPointer<SegmentedControlItem> m_commandItem;
    QPointer<SegmentedControlItem> m_syncItem;
    QPointer<QMenu> m_contextMenu;
    QPointer<QLabel> m_busyMark;
    // Commands taken while busy, each bound to its item, in the user's order.
    QList<std::function<void()>> m_pendingCommands;
    bool m_pendingScheduled = false;
    // The item a running command acts on (a kept command's own), else none.
    FileListItemPtr m_commandTarget;
    // The item the context menu was made for.
    FileListItemPtr m_menuItem;
    // The row under the pointer when the menu was asked for (null: none).
    FileListItemPtr m_contextClickItem;
    // The service ran a task before the context click (not one the click started).
    bool m_taskBusyAtContextClick = true;
    QString m_emptyText;
    CloudServiceState m_cloudState = CloudServiceState(0);
    bool m_cloudLinked = false;
    FileListThumbnailsChoice m_thumbnails;
    bool m_filterAllFileTypes = true;
    bool m_sortOnDate = false;
    bool m_sortWhenListed = false; // the order switched while a listing was on its way
    QString m_listedFilter;        // the search text of the last listing asked for ("" a folder's)
    bool m_relistWhenListed = false; // the folder or search shown changed while it was being listed
    int m_refreshLock = 0;
    bool m_navigationLock = false;
    bool m_observingNetwork = false;
};

} // namespace quorvix
