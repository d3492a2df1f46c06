#pragma once

#include <QMenu>
#include <QPointer>

#include "explorers/base/mind_map_explorer_base.h"
#include "explorers/local/local_explorer_adapter.h"
#include "store/mind_map_info_item.h"
#include "window/kit/mind_map_outline_view.h"
#include "window/kit/toolbar_background.h"
#include "window/kit/toolbar_segment.h"
#include "window/toolbar/mind_map_search_field.h"

namespace quorvix {

class MindMapSearchCache;
class MindMapStore;

// The local store of maps as an outline of folders and maps. In the main
// window's sidebar (mode 0) selecting a map opens it in the window's editor,
// the outline follows the editor's map, and the toolbar strip, the context
// menu and the window's New, Import and Import PDF bookmarks carry the file
// commands. In the picker (modes 3, 4 and 5) it picks a map or a target
// folder and never opens maps.
class LocalMindMapExplorer : public MindMapExplorerBase, public CloudTableViewDelegate {
    Q_OBJECT
public:
    static constexpr const char *ShowThumbnailsKey = "LocalExplorer.ShowThumbnails";

    explicit LocalMindMapExplorer(int mode, QObject *parent = nullptr);
    ~LocalMindMapExplorer() override;

    MindMapProvider *provider() const override;
    LocalExplorerAdapter *adapter() const { return m_adapter; }
    LocalExplorerOutlineView *outlineView() const { return m_outlineView; }
    ToolbarBackground *toolbar() const { return m_toolbar; }
    SegmentedControlItem *toolbarItem() const { return m_toolbarItem; }

    void onActivated() override;
    void layoutViews();

    // ---- following the editor ----
    MindMapStoreItemPtr currentStorageAsMindMapItem() const;
    // With a notification's sender (only this window's editor counts), or
    // without one (hasSender false).
    void currentMindMapChangedNotify(const void *sender, bool hasSender);
    void selectItemInOutline(const MindMapStoreItem *item);
    void outlineViewSelectionDidChange();
    void outlineDoubleClicked();
    void mindMapStoreChangedNotify();
    int selectionIsChanging() const { return m_selectionIsChanging; }

    // ---- search ----
    bool isSearchTarget() const override { return true; }
    // The first field sets the empty filter; a null one never replaces a filter.
    void setSearchFilter(const QString &filter) override;
    void searchFilterChanged() override;
    void cancelSearchFilter() override;
    bool isShowingSearchResults() const override { return m_adapter->isSearching(); }
    // How many searches ran (benchmarks and tests).
    int searchCount() const { return m_searchCount; }

    // ---- the picker's questions ----
    void setInitialSelection(const QString &selection) override;
    MindMapStoreItemPtr selectedBrowserMindMapItem() const;
    QString selectedBrowserItem() const override;
    QString selectedBrowserItemTitle() const override;

    // ---- thumbnails and sorting ----
    bool showThumbnails() const { return m_showThumbnails; }
    void setShowThumbnails(bool show);
    void toggleShowThumbnails() { setShowThumbnails(!m_showThumbnails); }
    void setSortingMode(StoreSortingMode mode);

    // ---- selection ----
    MindMapStoreItemPtr getSelectedStoreItem() const;
    MindMapInfoItemPtr getSelectedMindMap() const;
    MindMapStoreFolder *getSelectedFolder() const;
    int selectedRowCount() const;

    // ---- commands ----
    void windowDidUpdate() override;
    bool respondsToAction(const QString &action) const override;
    bool validateUserInterfaceItem(UIValidator &item) override;
    void performAction(const QString &action, qint64 tag, QAction *sender) override;
    QMenu *menuForEvent(QContextMenuEvent *event) override;
    QMenu *contextMenu() const { return m_contextMenu; }
    void updateContextMenu();
    bool offersCopiesTo(const MindMapProvider &candidate) const override;
    bool openLocalMindMap(const MindMapInfoItem *map);
    void newDocument() override;
    void duplicate() override;
    void addFolder() override;
    void rename() override;
    void moveToFolder() override;
    void importDocument() override;
    void importPdf() override;
    void openInAssistantEditor();
    void copyToProvider(const std::shared_ptr<MindMapProvider> &provider) override;
    // False when the move was refused (the folder is gone, or the folder index could not keep it).
    bool moveItems(const QList<MindMapStoreItemPtr> &items, MindMapStoreFolder *folder);
    void deleteItem();
    void deleteMultipleSelection();
    void deleteMindMap(const MindMapInfoItemPtr &map);
    void deleteFolder(MindMapStoreFolder *folder);
    void emptyRecycleBin();
    bool canEmptyRecycleBin() const;
    bool canCopyToCloud() const;

    // The question before a delete for good: a warning with the first
    // button and Cancel (Escape); texts shown as plain text.
    static bool confirmDeletion(QWidget *parent, const QString &message, const QString &informative,
                                const QString &firstButton);

protected:
    QWidget *loadView() override;
    void searchBarChanged(bool replaced) override;

private:
    void setupToolbar(QWidget *strip);
    void updateSelectionMode();
    bool isInRecycleBin(const MindMapStoreItem *item) const;
    void closeEverywhere(const QList<MindMapInfoItemPtr> &maps);
    void showNotification(const QString &title, const QString &message, quint64 state);
    MindMapStore *store() const;

    LocalExplorerAdapter *m_adapter = nullptr;
    QPointer<LocalExplorerOutlineView> m_outlineView;
    QPointer<ToolbarBackground> m_toolbar;
    QPointer<SegmentedControlItem> m_toolbarItem;
    QPointer<QMenu> m_contextMenu;
    int m_selectionIsChanging = 0;
    int m_filterLock = 0;
    int m_searchCount = 0;
    bool m_allowsMultipleSelection = false;
    bool m_showThumbnails = false;
    bool m_rtl = false;
    bool m_missedStoreChange = false;
    // The local provider's search cache, built once per store change.
    std::shared_ptr<MindMapSearchCache> m_searchCache;
};

} // namespace quorvix
