#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QSet>
#include <QTableView>

#include "window/kit/segmented_control.h"
#include "window/shell/editor_window_controller.h"
#include "window/shell/window_factories.h"

namespace quorvix {

class FeedbackController;
class MapSearchField;

// The main editor window: the explorer sidebar on the left (a row of provider
// buttons over one explorer per provider, eight entries in all) above the
// activity pane (a caption row with the progress of long work over the
// feedback centre's message log), then the canvas and the inspector. It shows
// the feedback centre's progress, hands the toolbar's search field to the
// active explorer and posts MainWindowWillCloseNotification when it closes.
class MainEditorWindowController : public EditorWindowController {
    Q_OBJECT
public:
    explicit MainEditorWindowController(EditorWindowDocument *document);
    ~MainEditorWindowController() override;

    // ---- the sidebar ----
    void setupExplorer() override;
    void syncExplorerSegments();
    void alignExplorerControls();
    void styleToolbarHeightChanged() override { alignExplorerControls(); }
    void explorerSegmentsChanged() override;
    void explorerTabSelected(int index);
    SidebarExplorer *activeExplorer() const;
    const SidebarEntries &explorerNavigationItems() const { return m_entries; }
    int selectedExplorerIndex() const;
    void providersChangedNotification();
    void currentMindMapChanged(const void *document);
    void setSearchBar(QLineEdit *field) override;
    QLineEdit *searchBar() const { return m_searchBar; }
    void toggleMindMapExplorer() override;
    void hideMindMapExplorer() override;
    void updateExplorerVisibility();
    bool isExplorerCollapsed() const;
    bool isSidebarOpen() const override { return !isExplorerCollapsed(); }
    void showSidebar() override {
        if (isExplorerCollapsed())
            toggleMindMapExplorer();
    }
    SegmentedControl *explorerSegments() const { return m_explorerSegments; }
    QSplitter *navigatorSplitView() const { return m_navigatorSplitView; }
    int inspectorDividerIndex() const override { return 1; }

    // ---- the activity pane ----
    bool areFeedbackDetailsClosed() const;
    void feedbackDisclosureClicked() override;
    void updateFeedbackDisclosureButtonState();
    void alignActivityPaneControls();
    void setProgressIndicatorVisible(bool visible);
    // Lays out and draws the activity caption now, while long work holds the event loop.
    void showProgressNow();
    bool progressVisible() const { return m_progressVisible; }
    double activityPaneHeight() const { return m_activityPaneHeight; }
    int activityCaptionHeight() const;
    QWidget *activityPane() const { return m_activityPane; }
    QLabel *progressLabel() const { return m_progressLabel; }
    QLabel *activityCaptionLabel() const { return m_activityCaptionLabel; }
    QProgressBar *progressIndicator() const { return m_progressIndicator; }
    QToolButton *feedbackDisclosureButton() const { return m_feedbackDisclosureButton; }
    QToolButton *hideExplorerButton() const { return m_hideExplorerButton; }
    // The pane's message table, made on first use.
    QTableView *feedbackTable();
    FeedbackController *feedbackController() const { return m_feedbackController; }

    // ---- layout, updates, closing ----
    void restoreWindowLayout() override;
    void windowLayoutChanged() override;
    void windowDidUpdate() override;
    void windowWillClose() override;

    // ---- commands ----
    void newDocument() override;
    bool respondsToAction(const QString &action) const override;
    bool validateUserInterfaceItem(UIValidator &item) override;
    void performAction(const QString &action, qint64 tag, QAction *sender) override;

    // ---- FeedbackProgressDelegate ----
    void startProgress(double progress, const QString &title) override;
    void progress(double progress, const QString &title) override;
    void endProgress() override;

protected:
    void windowDidLoad() override;
    void windowClosedByUser() override;
    void initializePaneSizes(QSplitter *splitter) override;

private:
    void insertExplorerTab(const std::shared_ptr<SidebarEntry> &entry, bool deferred);
    // Puts the entry's own view in place of the stand-in its tab holds, if any.
    void makeExplorerView(int index);
    void makeDeferredExplorerViews();
    void setupActivityPane();
    void selectExplorerTab(int index);

    SidebarEntries m_entries;
    QPointer<QLineEdit> m_searchBar;
    bool m_progressVisible = true;
    double m_activityPaneHeight = 0;
    bool m_windowIsClosing = false;

    QPointer<QSplitter> m_navigatorSplitView;
    QPointer<QWidget> m_explorerContainer;
    QPointer<QWidget> m_explorerTabsToolbar;
    QPointer<SegmentedControl> m_explorerSegments;
    QPointer<QStackedWidget> m_explorerTabs;
    // Empty stand-ins in the tabs whose explorers have not made their views yet.
    QSet<QWidget *> m_explorerStandIns;
    QPointer<QToolButton> m_hideExplorerButton;
    QPointer<QWidget> m_activityPane;
    QPointer<QWidget> m_activityCaption;
    QPointer<QLabel> m_activityCaptionLabel;
    QPointer<QProgressBar> m_progressIndicator;
    QPointer<QLabel> m_progressLabel;
    QPointer<QToolButton> m_feedbackDisclosureButton;
    QPointer<QTableView> m_feedbackTable;
    QPointer<QWidget> m_feedbackStandIn;
    FeedbackController *m_feedbackController = nullptr;
};

// An assistant editor window: the canvas and the inspector, no sidebar. Its
// New makes a map from a chosen template next to the map it shows.
class AssistantEditorWindowController : public EditorWindowController {
    Q_OBJECT
public:
    explicit AssistantEditorWindowController(EditorWindowDocument *document);

    void newDocument() override;
    bool validateUserInterfaceItem(UIValidator &item) override;

protected:
    void windowDidLoad() override;
};

} // namespace quorvix
