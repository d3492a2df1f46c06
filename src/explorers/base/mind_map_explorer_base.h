#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "window/kit/toolbar_segment.h"
#include "window/shell/window_factories.h"
#include "window/toolbar/mind_map_search_field.h"

namespace quorvix {

class EditorInterface;
class EditorWindowDocument;
class MindMapProvider;

// What an explorer is open for.
enum ExplorerMode : int {
    ExplorerModeBrowsing = 0,     // the main window's sidebar
    ExplorerModeDocumentLink = 1, // picking a document to link to
    ExplorerModeCloudImage = 2,   // picking an image in a cloud
    ExplorerModeMapLink = 3,      // picking a map to link to
    ExplorerModeCopyTarget = 4,   // picking the target folder of a copy
    ExplorerModeMoveTarget = 5,   // picking the target folder of a move
};

// Modes 4 and 5: the explorer picks a folder; files show dimmed.
inline bool isFolderTargetExplorerMode(int mode) {
    return (mode & ~1) == 4;
}

// The picker window that hosts an explorer: the explorer ends the picking
// with an item (a double click), or with nothing.
class MindMapBrowserDelegate {
public:
    virtual ~MindMapBrowserDelegate() = default;
    virtual void endBrowserWithSelection(const QString &selection) = 0;
};

// The base of every explorer: a controller that owns its view and browses
// the maps and folders of one provider. The sidebar and the picker drive
// every explorer through these operations. The mode is fixed at creation;
// onActivated and onDeactivated alternate. The base validates nothing, so a
// command forwarded to an explorer that does not take it stays disabled.
//
// The base also wires the toolbar's search field: the field talks to the
// explorer it is handed to, its text becomes the search filter, and a change
// of filter or of the field's mode makes the explorer search again
// (searchFilterChanged(), which the explorer fills in).
class MindMapExplorerBase : public QObject, public SidebarExplorer, public MindMapSearchFieldTarget {
    Q_OBJECT
public:
    explicit MindMapExplorerBase(int mode, QObject *parent = nullptr);
    ~MindMapExplorerBase() override;

    int explorerMode() const { return m_explorerMode; }
    bool active() const { return m_active; }
    MindMapBrowserDelegate *browserDelegate() const { return m_browserDelegate; }
    void setBrowserDelegate(MindMapBrowserDelegate *delegate) { m_browserDelegate = delegate; }

    // The view, made on first use; owned by the explorer until a window adopts it.
    QWidget *view();
    bool isViewLoaded() const { return !m_view.isNull(); }

    virtual MindMapProvider *provider() const { return nullptr; }
    // The editor of the window the view lies in, else the main editor.
    EditorInterface *editorInterface() const;
    // The editor document of the window the view lies in, or null.
    EditorWindowDocument *windowDocument() const;

    void setActive(bool active) override;
    virtual void onActivated() {}
    virtual void onDeactivated() {}
    void windowDidUpdate() override {}

    // ---- the picker's questions ----
    virtual void setInitialSelection(const QString &selection) { (void)selection; }
    virtual QString selectedBrowserItem() const { return QString(); }
    virtual QString selectedBrowserItemTitle() const { return selectedBrowserItem(); }
    virtual void willReturnSelectedItem(const QString &selection) { (void)selection; }

    // ---- commands (the base does nothing) ----
    virtual void newDocument() {}
    virtual void duplicate() {}
    virtual void addFolder() {}
    virtual void rename() {}
    virtual void moveToFolder() {}
    virtual void copyToCloud() {}
    virtual void importDocument() {}
    virtual void importPdf() {}

    // ---- the search field ----
    // The toolbar's field; a line edit that is no search field detaches.
    void setSearchBar(QLineEdit *field) override;
    // A field other than the one held becomes this explorer's (the old one
    // is let go while it still talks to this explorer); then searchBarChanged().
    void setSearchBar(MindMapSearchField *field) override;
    MindMapSearchField *searchBar() const { return m_searchBar; }
    // The field's text becomes the filter.
    void searchBarTextChange(MindMapSearchField *field) override;
    // Titles or full text: the results shown are searched again.
    void searchModeChanged(MindMapSearchField *field) override;
    const QString &searchFilter() const { return m_searchFilter; }
    // A filter (null is ignored) is kept and searched for.
    virtual void setSearchFilter(const QString &filter);
    // Lists anew for the filter (the base does nothing).
    virtual void searchFilterChanged() {}
    // Empties the field, without the field searching for the empty text
    // itself, and the filter.
    virtual void cancelSearchFilter();
    // Whether search results are shown.
    virtual bool isShowingSearchResults() const { return !m_searchFilter.isEmpty(); }

    // ---- the command chain ----
    bool respondsToAction(const QString &action) const override;
    bool validateUserInterfaceItem(UIValidator &item) override;
    void performAction(const QString &action, qint64 tag, QAction *sender) override;

    // ---- the toolbar strip's menus ----
    // Fills the copy-to menu with the enabled providers that take copies and
    // that offersCopiesTo() lets through (or says that there is none); a
    // chosen one goes to copyToProvider().
    virtual void updateCloudMenu(QMenu *menu);
    // The base leaves out the explorer's own provider.
    virtual bool offersCopiesTo(const MindMapProvider &candidate) const;
    virtual void copyToProvider(const std::shared_ptr<MindMapProvider> &target) { (void)target; }

protected:
    // One entry of New's menu: its text's key and the command it sends.
    struct NewMenuEntry {
        const char *key;
        const char *action;
    };
    // A segment of a toolbar strip: the window picture of the name (the
    // system's of the other name when there is none), the command sent to
    // the target and the tip.
    static std::shared_ptr<ToolbarSegment> stripSegment(const char *image, const char *system,
                                                        const QString &tip, const char *action,
                                                        ActionResponder *target);
    // The explorer's command segments on the strip. New (segment 0) makes a
    // map on a click; pressed and held it opens New's menu of these entries,
    // each enabled as the explorer validates it when the menu opens. Segment
    // 2 is only the copy-to menu, filled by updateCloudMenu(). The control and
    // its menus are named "<name>Segments", "<name>NewMenu" and "<name>CopyMenu".
    SegmentedControlItem *addCommandSegments(ToolbarSegments segments, QWidget *strip, const QString &name,
                                             const QList<NewMenuEntry> &newEntries);
    // Fills the menu as updateCloudMenu() does; a chosen provider goes to `copy`.
    void fillCopyToMenu(QMenu *menu,
                        const std::function<void(const std::shared_ptr<MindMapProvider> &)> &copy);

    // Empties a context menu before it is filled again: its items and the submenus of its last opening.
    static void clearContextMenu(QMenu *menu);
    // A menu item named by its action that sends the action to this explorer when chosen; `run`,
    // when given, is what choosing it does instead.
    QAction *addMenuCommand(QMenu *into, const QString &title, const QString &action,
                            std::function<void()> run = {});

    // Makes the view (the base: an empty widget).
    virtual QWidget *loadView();
    // After setSearchBar(); `replaced` when the field is another one than before.
    virtual void searchBarChanged(bool replaced) { (void)replaced; }
    // Clears the field's text without the field telling this explorer (which
    // the field talks to afterwards).
    void clearSearchBarQuietly();

    QPointer<MindMapSearchField> m_searchBar;
    QString m_searchFilter;
    QPointer<QMenu> m_newMenu;
    QPointer<QMenu> m_copyMenu;

private:
    int m_explorerMode;
    bool m_active = false;
    MindMapBrowserDelegate *m_browserDelegate = nullptr;
    QPointer<QWidget> m_view;
};

} // namespace quorvix
