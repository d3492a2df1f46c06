#pragma once

#include <QMenu>
#include <QPointer>
#include <QTimer>

#include "explorers/base/mind_map_explorer_base.h"
#include "explorers/filelist/cloud_table_view.h"
#include "explorers/filelist/file_list_adapter.h"
#include "explorers/filelist/file_list_thumbnails_choice.h"
#include "window/kit/toolbar_background.h"
#include "window/kit/toolbar_segment.h"
#include "window/toolbar/mind_map_search_field.h"

namespace quorvix {

class DocumentServices;

// The Files tab: the map files opened, created or linked anywhere on disk
// (the Files provider's recent list) as a flat list sorted by name, or the
// search matches among them. In the main window's sidebar (mode 0) a click
// opens the file in the window's editor and the row follows the editor's
// map; the strip, the context menu and the window's New and Import carry the
// file commands. Ids are absolute paths compared exactly. Files that cannot
// be read keep their row without size and date.
class DocumentsExplorer : public MindMapExplorerBase,
                          public FileListAdapterDelegate,
                          public CloudTableViewDelegate {
    Q_OBJECT
public:
    static constexpr int ThumbnailInvalidationDelayMs = 100;

    // Over the shared services unless others are given (tests).
    explicit DocumentsExplorer(int mode, DocumentServices *services = nullptr, QObject *parent = nullptr);
    ~DocumentsExplorer() override;

    MindMapProvider *provider() const override;
    DocumentServices *services() const { return m_services; }
    FileListAdapter *adapter() const { return m_adapter; }
    CloudTableView *tableView() const { return m_tableView; }
    ToolbarBackground *toolbar() const { return m_toolbar; }
    SegmentedControlItem *toolbarItem() const { return m_toolbarItem; }

    void onActivated() override;

    // ---- listing and following the editor ----
    void refreshListing();
    // How many listings were built (tests and benchmarks).
    int listingCount() const { return m_listingCount; }
    void selectCurrentMindMap();
    void currentMindMapChanged();
    void tableViewSelectionDidChange();
    FileListItemPtr selectedMindMapItem() const;
    bool navigationLocked() const { return m_navigationLock > 0; }

    // ---- search ----
    bool isSearchTarget() const override { return explorerMode() == ExplorerModeBrowsing; }
    void searchFilterChanged() override { refreshListing(); }
    // Empties the field (which then sends its empty text) and the filter.
    void cancelSearchFilter() override;

    // ---- FileListAdapterDelegate ----
    void renameFileItem(const FileListItemPtr &item, const QString &newName) override;
    bool allowInplaceEditing() override { return m_renameSupported; }
    bool moveSourceItem(const FileListItemPtr &, const FileListItemPtr &) override { return false; }
    bool allowCloudImageDrag() override { return false; }
    void fetchThumbnail(const FileListItemPtr &item) override;

    // ---- thumbnails ----
    static QString showThumbnailsDefaultsKey();
    bool canShowThumbnails() const { return m_thumbnails.offered(); }
    bool showThumbnails() const { return m_thumbnails.shown(); }
    void setShowThumbnails(bool show);
    void toggleShowThumbnails() { setShowThumbnails(!m_thumbnails.shown()); }
    void thumbnailsChanged();
    void delayedInvalidateThumbnails();
    // How many times the thumbnails were dropped (tests and benchmarks).
    int thumbnailInvalidationCount() const { return m_invalidations; }

    // ---- menus and commands ----
    QMenu *menuForEvent(QContextMenuEvent *event) override;
    QMenu *contextMenu() const { return m_contextMenu; }
    void updateContextMenu();
    bool offersCopiesTo(const MindMapProvider &candidate) const override;
    void windowDidUpdate() override;
    bool respondsToAction(const QString &action) const override;
    bool validateUserInterfaceItem(UIValidator &item) override;
    void performAction(const QString &action, qint64 tag, QAction *sender) override;

    void newDocument() override;
    void duplicate() override;
    void importDocument() override;
    void importPdf() override { importDocument(); }
    void openInAssistantEditor();
    void rename() override;
    void deleteFile();
    void copyToProvider(const std::shared_ptr<MindMapProvider> &target) override;
    void clearHistory();

    // The question before a file goes to the trash; true to go on. Tests replace it.
    std::function<bool(QWidget *parent, const QString &fileName)> confirmDelete;

protected:
    QWidget *loadView() override;
    void searchBarChanged(bool replaced) override;

private:
    class NavigationLock;
    void setupToolbar();
    void openInEditor(const QString &mindMapId);
    // A map the user just made, copied or imported (none when the id is empty): the search
    // filter goes and the map opens in the editor.
    void openMadeMap(const QString &mindMapId);
    FileListItemPtr makeItem(const QString &filePath, const QString &mindMapId) const;

    DocumentServices *m_services;
    FileListAdapter *m_adapter = nullptr;
    QPointer<CloudTableView> m_tableView;
    QPointer<ToolbarBackground> m_toolbar;
    QPointer<SegmentedControlItem> m_toolbarItem;
    QPointer<QMenu> m_contextMenu;
    QTimer m_invalidateTimer;
    int m_navigationLock = 0;
    int m_listingCount = 0;
    int m_invalidations = 0;
    FileListThumbnailsChoice m_thumbnails;
    bool m_renameSupported = false;
    bool m_missedChange = false;
};

} // namespace quorvix
