#include "window/shell/main_editor_window_controller.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QProgressBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>

#include "canvas/mind_map_editor.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "store/editor_interface.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_storage.h"
#include "store/provider_type.h"
#include "window/kit/laid_out_widget.h"
#include "window/kit/segmented_control.h"
#include "window/kit/splitter_panes.h"
#include "window/kit/window_images.h"
#include "window/shell/editor_window_document.h"
#include "window/shell/feedback_controller.h"
#include "window/shell/new_map_from_template.h"
#include "window/shell/window_notifications.h"
#include "window/toolbar/map_search_field.h"
#include "window/toolbar/qv_toolbar.h"

namespace quorvix {

namespace {

constexpr int DefaultSidebarWidth = 250;
constexpr int ExplorerStripHeight = 33;

} // namespace

MainEditorWindowController::MainEditorWindowController(EditorWindowDocument *document)
    : EditorWindowController(document, false) {}

// The observers hold a bare this and are removed by owner. The table belongs to the activity pane
// and its model to this object, so the two are parted here, while the controller still exists.
MainEditorWindowController::~MainEditorWindowController() {
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
    if (m_feedbackController)
        m_feedbackController->setTable(nullptr);
}

void MainEditorWindowController::windowDidLoad() {
    EditorWindowController::windowDidLoad();
    setProgressIndicatorVisible(false);
}

// The inner splitter is given the outer one's height first and only then passed to the base
// method, so that its panes are sized when it already has its full height.
void MainEditorWindowController::initializePaneSizes(QSplitter *splitter) {
    EditorWindowController::initializePaneSizes(splitter);
    if (splitter == m_splitView && m_navigatorSplitView) {
        m_navigatorSplitView->resize(m_navigatorSplitView->width(), splitter->height());
        EditorWindowController::initializePaneSizes(m_navigatorSplitView);
    }
}

// ---- the sidebar --------------------------------------------------------------------------------

void MainEditorWindowController::setupExplorer() {
    m_navigatorSplitView = new QSplitter(Qt::Vertical);
    m_navigatorSplitView->setObjectName(QStringLiteral("navigatorSplitView"));
    m_navigatorSplitView->setChildrenCollapsible(false);

    m_explorerContainer = new LaidOutWidget(
        QStringLiteral("explorerContainer"), [this] { alignExplorerControls(); },
        QSize(DefaultSidebarWidth, 400));
    QSizePolicy stretching = m_explorerContainer->sizePolicy();
    stretching.setVerticalStretch(1);
    m_explorerContainer->setSizePolicy(stretching);
    m_explorerTabsToolbar = new QWidget(m_explorerContainer);
    m_explorerTabsToolbar->setObjectName(QStringLiteral("explorerTabsToolbar"));
    m_explorerTabsToolbar->setAutoFillBackground(true);
    m_explorerSegments = new SegmentedControl(m_explorerTabsToolbar);
    m_explorerSegments->setObjectName(QStringLiteral("explorerSegments"));
    m_explorerSegments->setTrackingMode(SegmentedControl::TrackingSelectOne);
    m_explorerSegments->setRefusesFirstResponder(true);
    connect(m_explorerSegments, &SegmentedControl::clicked, this, [this] { explorerSegmentsChanged(); });
    m_hideExplorerButton = new QToolButton(m_explorerTabsToolbar);
    m_hideExplorerButton->setObjectName(QStringLiteral("hideExplorerButton"));
    m_hideExplorerButton->setIcon(windowImage(QStringLiteral("left_sidebar")));
    m_hideExplorerButton->setAutoRaise(true);
    m_hideExplorerButton->setCheckable(true);
    m_hideExplorerButton->setFocusPolicy(Qt::NoFocus);
    m_hideExplorerButton->setToolTip(
        appendAction(text("action_hide_mindmap_explorer"),
                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M).toString(QKeySequence::NativeText)));
    connect(m_hideExplorerButton, &QToolButton::clicked, this, [this] { hideMindMapExplorer(); });
    m_explorerTabs = new QStackedWidget(m_explorerContainer);
    m_explorerTabs->setObjectName(QStringLiteral("explorerTabs"));

    // Makes m_activityPane, so it has to run before the pane is added below.
    setupActivityPane();
    m_navigatorSplitView->addWidget(m_explorerContainer);
    m_navigatorSplitView->addWidget(m_activityPane);
    m_navigatorSplitView->setStretchFactor(0, 1);
    m_navigatorSplitView->setStretchFactor(1, 0);
    // The sidebar becomes pane 0 and pushes the panes already there to 1 and 2. Extra width goes
    // to pane 1 alone, and that pane cannot be dragged shut, while the sidebar can.
    m_splitView->insertWidget(0, m_navigatorSplitView);
    m_splitView->setStretchFactor(0, 0);
    m_splitView->setStretchFactor(1, 1);
    m_splitView->setStretchFactor(2, 0);
    m_splitView->setCollapsible(0, true);
    m_splitView->setCollapsible(1, false);
    connect(m_navigatorSplitView, &QSplitter::splitterMoved, this, [this] {
        if (isWindowLoaded())
            windowLayoutChanged();
    });

    // The entries, in order, from the explorers' factory (the base factory's
    // stand-ins only where the explorers library is not installed).
    m_entries = SidebarEntryFactory::instance().makeSidebarEntries(this);
    for (const std::shared_ptr<SidebarEntry> &entry : std::as_const(m_entries))
        if (SidebarExplorer *explorer = entry->explorer())
            explorer->setSearchBar(nullptr);
    // Only the first tab shows at first: the other explorers make their views
    // when chosen, or once the window has painted its first frame.
    for (int i = 0; i < m_entries.size(); ++i)
        insertExplorerTab(m_entries[i], i > 0);
    // Queued, so the views are made from the event loop, after the code that emitted the signal
    // has returned.
    connect(this, &EditorWindowController::firstFrameShown, this,
            &MainEditorWindowController::makeDeferredExplorerViews, Qt::QueuedConnection);
    // Connected after the pages are in: the first page added to a QStackedWidget becomes current
    // and would otherwise announce itself while the tabs are half built.
    connect(m_explorerTabs, &QStackedWidget::currentChanged, this,
            &MainEditorWindowController::explorerTabSelected);
    syncExplorerSegments();
    m_explorerSegments->show();
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(
        ProvidersChangedNotification, nullptr,
        [this](const Notification &) { providersChangedNotification(); }, this);
    center.addObserver(
        AfterChangingMindMapNotification, nullptr,
        [this](const Notification &note) { currentMindMapChanged(note.object); }, this);
    // The explorer of the selected button shows (the first enabled entry's, when the first is off).
    explorerSegmentsChanged();
    // With no enabled entry the call above returns early. This one still sets the active flags and
    // the state of the search field.
    explorerTabSelected(m_explorerTabs->currentIndex());
    alignExplorerControls();
}

// Called in the order of m_entries, so that page and entry share an index. A deferred entry gets
// an empty widget that holds its place and is noted in m_explorerStandIns until makeExplorerView
// replaces it.
void MainEditorWindowController::insertExplorerTab(const std::shared_ptr<SidebarEntry> &entry,
                                                   bool deferred) {
    if (deferred) {
        auto *standIn = new QWidget;
        standIn->setObjectName(QStringLiteral("explorerStandIn"));
        m_explorerTabs->addWidget(standIn);
        m_explorerStandIns.insert(standIn);
        return;
    }
    QWidget *view = entry->view();
    if (!view || m_explorerTabs->indexOf(view) >= 0)
        return;
    m_explorerTabs->addWidget(view);
}

void MainEditorWindowController::makeExplorerView(int index) {
    if (!m_explorerTabs || index < 0 || index >= m_entries.size())
        return;
    QWidget *standIn = m_explorerTabs->widget(index);
    if (!standIn || !m_explorerStandIns.remove(standIn))
        return;
    QWidget *view = m_entries[index]->view();
    // An entry without a view of its own keeps the empty stand-in.
    if (!view || m_explorerTabs->indexOf(view) >= 0)
        return;
    // Swapped in place: the tab indexes stay those of the entries, the current tab stays current.
    const QSignalBlocker quiet(m_explorerTabs);
    const int current = m_explorerTabs->currentIndex();
    m_explorerTabs->insertWidget(index, view);
    m_explorerTabs->removeWidget(standIn);
    delete standIn;
    m_explorerTabs->setCurrentIndex(current);
}

void MainEditorWindowController::makeDeferredExplorerViews() {
    if (m_windowIsClosing || !m_explorerTabs)
        return;
    for (int i = 0; i < m_entries.size() && !m_explorerStandIns.isEmpty(); ++i)
        makeExplorerView(i);
}

void MainEditorWindowController::setupActivityPane() {
    auto *pane = new LaidOutWidget(QStringLiteral("activityPane"), [this] { alignActivityPaneControls(); });
    m_activityPane = pane;
    m_activityCaption = new QWidget(m_activityPane);
    m_activityCaption->setObjectName(QStringLiteral("activityCaption"));
    auto *caption = new QHBoxLayout(m_activityCaption);
    caption->setContentsMargins(4, 2, 6, 2);
    caption->setSpacing(4);
    m_feedbackDisclosureButton = new QToolButton(m_activityCaption);
    m_feedbackDisclosureButton->setObjectName(QStringLiteral("feedbackDisclosureButton"));
    m_feedbackDisclosureButton->setAutoRaise(true);
    m_feedbackDisclosureButton->setCheckable(true);
    m_feedbackDisclosureButton->setFocusPolicy(Qt::NoFocus);
    connect(m_feedbackDisclosureButton, &QToolButton::clicked, this, [this] { feedbackDisclosureClicked(); });
    m_activityCaptionLabel = new QLabel(text("activity_panel_caption_mac"), m_activityCaption);
    m_activityCaptionLabel->setObjectName(QStringLiteral("activityCaptionLabel"));
    m_activityCaptionLabel->setTextFormat(Qt::PlainText);
    m_progressIndicator = new QProgressBar(m_activityCaption);
    m_progressIndicator->setObjectName(QStringLiteral("progressIndicator"));
    m_progressIndicator->setTextVisible(false);
    m_progressIndicator->setMaximumSize(60, 10);
    m_progressLabel = new QLabel(m_activityCaption);
    m_progressLabel->setObjectName(QStringLiteral("progressLabel"));
    // Progress titles carry map and file names: plain text.
    m_progressLabel->setTextFormat(Qt::PlainText);
    caption->addWidget(m_feedbackDisclosureButton);
    caption->addWidget(m_activityCaptionLabel, 1);
    caption->addWidget(m_progressLabel, 1);
    caption->addWidget(m_progressIndicator);

    // The pane starts closed to its caption row.
    pane->setHint(QSize(DefaultSidebarWidth, activityCaptionHeight() + 3));
    m_feedbackController = new FeedbackController(this);
    m_feedbackController->setDocument(editorDocument());
    // The message table is made when the pane opens, or after the first frame;
    // until then a plain stand-in shows the table's empty background.
    m_feedbackStandIn = new QWidget(m_activityPane);
    m_feedbackStandIn->setObjectName(QStringLiteral("feedbackTableStandIn"));
    m_feedbackStandIn->setBackgroundRole(QPalette::Base);
    m_feedbackStandIn->setAutoFillBackground(true);
    connect(
        this, &EditorWindowController::firstFrameShown, this, [this] { feedbackTable(); },
        Qt::QueuedConnection);
}

// Makes the message table on first use and returns the same one afterwards. m_feedbackTable is set
// before the rest of the work, so a call that comes back in meanwhile does not build a second one.
QTableView *MainEditorWindowController::feedbackTable() {
    if (m_feedbackTable || !m_activityPane || !m_feedbackController)
        return m_feedbackTable;
    m_feedbackTable = new QTableView(m_activityPane);
    m_feedbackTable->setObjectName(QStringLiteral("feedbackTable"));
    m_feedbackTable->setFrameShape(QFrame::NoFrame);
    m_feedbackController->setTable(m_feedbackTable);
    // The message table's context menu.
    QMenu *menu = m_feedbackController->buildActivityMenu(m_feedbackTable);
    m_feedbackTable->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu's commands act on the selected row, so the row under the pointer is selected before
    // the menu opens and validates its entries. A click below the last row leaves the selection
    // alone.
    connect(m_feedbackTable, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint &at) {
        const QModelIndex index = m_feedbackTable->indexAt(at);
        if (index.isValid())
            m_feedbackTable->selectRow(index.row());
        // A scroll area reports this position in viewport coordinates, so the viewport does the
        // mapping.
        menu->popup(m_feedbackTable->viewport()->mapToGlobal(at));
    });
    // Where it stands in the keyboard order when made with the caption.
    QWidget::setTabOrder(m_progressIndicator, m_feedbackTable);
    const int caption = activityCaptionHeight();
    m_feedbackTable->setGeometry(0, caption + 1, m_activityPane->width(),
                                 std::max(0, m_activityPane->height() - caption - 1));
    m_feedbackTable->show();
    delete m_feedbackStandIn;
    return m_feedbackTable;
}

// An index into m_entries and the stack, not a segment number, since disabled entries have no
// segment; -1 before the tabs exist or while the stack is empty.
int MainEditorWindowController::selectedExplorerIndex() const {
    return m_explorerTabs ? m_explorerTabs->currentIndex() : -1;
}

// Rebuilds the buttons from the enabled entries, each tagged with its place in m_entries. If entry
// 1 of three is off, segments 0 and 1 carry tags 0 and 2, and current page 2 selects segment 1. If
// the current entry itself is off, the first segment is selected. The page does not change here,
// so callers follow with explorerSegmentsChanged.
void MainEditorWindowController::syncExplorerSegments() {
    if (!m_explorerSegments)
        return;
    const int selected = selectedExplorerIndex();
    const int current = selected >= 0 ? selected : 0;
    int count = 0;
    for (const std::shared_ptr<SidebarEntry> &entry : std::as_const(m_entries))
        count += entry->enabled() ? 1 : 0;
    m_explorerSegments->setSegmentCount(count);
    int select = 0;
    int j = 0;
    for (int i = 0; i < m_entries.size(); ++i) {
        const SidebarEntry &entry = *m_entries[i];
        if (!entry.enabled())
            continue;
        m_explorerSegments->setImage(j, entry.icon());
        m_explorerSegments->setToolTip(j, entry.title());
        m_explorerSegments->setTag(j, i);
        if (i == current)
            select = j;
        ++j;
    }
    m_explorerSegments->sizeToFit();
    m_explorerSegments->setSelectedSegment(count > 0 ? select : -1);
    alignExplorerControls();
}

void MainEditorWindowController::alignExplorerControls() {
    if (!m_explorerContainer)
        return;
    const QRect area = m_explorerContainer->rect();
    // The strip matches the style toolbar strip's height; its own height until that exists.
    const int strip =
        styleToolbarDefaultHeight() > 0 ? int(styleToolbarDefaultHeight()) : ExplorerStripHeight;
    m_explorerTabsToolbar->setGeometry(0, 0, area.width(), strip);
    const QSize segments = m_explorerSegments->size();
    m_explorerSegments->move(6, std::max(0, (strip - segments.height()) / 2));
    const QSize button = m_hideExplorerButton->sizeHint();
    m_hideExplorerButton->setGeometry(area.width() - button.width() - 4, (strip - button.height()) / 2,
                                      button.width(), button.height());
    m_explorerTabs->setGeometry(0, strip, area.width(), std::max(0, area.height() - strip));
}

void MainEditorWindowController::explorerSegmentsChanged() {
    if (!m_explorerSegments)
        return;
    const int segment = m_explorerSegments->selectedSegment();
    if (segment < 0)
        return;
    const qint64 tag = m_explorerSegments->tag(segment);
    if (tag >= 0 && tag < m_explorerTabs->count())
        selectExplorerTab(int(tag));
}

void MainEditorWindowController::selectExplorerTab(int index) {
    makeExplorerView(index);
    if (m_explorerTabs->currentIndex() == index)
        explorerTabSelected(index);
    else
        m_explorerTabs->setCurrentIndex(index);
}

// Makes the entry at index the active one and gives it the search field if its explorer is a
// search target; otherwise the field is disabled. Stops at once while the window closes.
void MainEditorWindowController::explorerTabSelected(int index) {
    if (m_windowIsClosing)
        return;
    makeExplorerView(index);
    SidebarExplorer *selected = nullptr;
    for (int i = 0; i < m_entries.size(); ++i) {
        SidebarEntry &entry = *m_entries[i];
        entry.setActive(i == index);
        if (SidebarExplorer *explorer = entry.explorer(); explorer && explorer->isSearchTarget()) {
            // The field is taken from each search target, the chosen one included, and handed out
            // again only after it has been cleared, so text typed for one explorer is not passed
            // to the next.
            explorer->setSearchBar(nullptr);
            if (i == index)
                selected = explorer;
        }
    }
    if (m_searchBar) {
        m_searchBar->clear();
        m_searchBar->setEnabled(selected != nullptr);
        if (selected)
            selected->setSearchBar(m_searchBar);
    }
}

SidebarExplorer *MainEditorWindowController::activeExplorer() const {
    const int index = selectedExplorerIndex();
    return index >= 0 && index < m_entries.size() ? m_entries[index]->explorer() : nullptr;
}

// The buttons are rebuilt first, which moves the selection off an entry that was switched off, and
// then the page follows. explorerTabSelected runs even if the page stays, so the search field is
// cleared.
void MainEditorWindowController::providersChangedNotification() {
    syncExplorerSegments();
    explorerSegmentsChanged();
}

void MainEditorWindowController::currentMindMapChanged(const void *document) {
    EditorWindowDocument *own = editorDocument();
    // dynamic_cast to a void pointer gives the address of the whole object, whichever part of it
    // own points at, so it can be compared with the bare address in the notification.
    if (!own || document != dynamic_cast<const void *>(own))
        return;
    EditorInterface *editor = own->editorInterface();
    MindMapStorage *storage = editor ? editor->currentStorage() : nullptr;
    const int index = selectedExplorerIndex();
    // Nothing moves while the current tab has no provider, so a user on such a tab is not taken
    // away from it.
    if (!storage || index < 0 || index >= m_entries.size() || !m_entries[index]->provider())
        return;
    // Only the first entry with the storage's provider counts. If it is disabled, no segment
    // carries its index and the selection stays.
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i]->provider() != storage->provider())
            continue;
        for (int segment = 0; segment < m_explorerSegments->segmentCount(); ++segment)
            if (m_explorerSegments->tag(segment) == i) {
                m_explorerSegments->setSelectedSegment(segment);
                explorerSegmentsChanged();
            }
        break;
    }
}

// Works before or after setupExplorer: if the current tab has an explorer, the field is handed
// over now, otherwise it is disabled until a tab is selected. A null field withdraws the old one
// from the explorers.
void MainEditorWindowController::setSearchBar(QLineEdit *field) {
    m_searchBar = field;
    if (auto *search = qobject_cast<MapSearchField *>(field)) {
        search->setSearchModeAutoSaveKey(QStringLiteral("MainTopicSearchMode"));
        search->setSendsWholeSearchString(true);
    }
    if (m_explorerTabs && activeExplorer())
        explorerTabSelected(selectedExplorerIndex());
    else if (field)
        field->setEnabled(false);
}

bool MainEditorWindowController::isExplorerCollapsed() const {
    return !m_splitView || isSplitterPaneCollapsed(m_splitView, 0);
}

// Showing goes through revealSplitterPane with the default width. Hiding hides the whole sidebar
// widget, and isExplorerCollapsed must report that as collapsed for the next toggle to show it.
void MainEditorWindowController::toggleMindMapExplorer() {
    EditorWindowController::toggleMindMapExplorer();
    if (!m_navigatorSplitView)
        return;
    if (isExplorerCollapsed())
        revealSplitterPane(m_splitView, 0, DefaultSidebarWidth, 1);
    else
        m_navigatorSplitView->hide();
    updateExplorerVisibility();
}

void MainEditorWindowController::hideMindMapExplorer() {
    if (!m_navigatorSplitView)
        return;
    m_navigatorSplitView->hide();
    updateExplorerVisibility();
}

// The button is checkable, so a click has already flipped it; the check mark is set again from the
// real state of the pane.
void MainEditorWindowController::updateExplorerVisibility() {
    if (m_hideExplorerButton)
        m_hideExplorerButton->setChecked(!isExplorerCollapsed());
}

// ---- the activity pane --------------------------------------------------------------------------

int MainEditorWindowController::activityCaptionHeight() const {
    return m_activityCaption ? m_activityCaption->sizeHint().height() : 0;
}

// The closed pane is the caption plus 3 pixels. With a caption of 24, a pane of 27 counts as
// closed and one of 28 as open. m_activityPane must exist.
bool MainEditorWindowController::areFeedbackDetailsClosed() const {
    return activityCaptionHeight() + 3 >= m_activityPane->height();
}

// Closing stores the open height in m_activityPaneHeight, and the next opening uses it, capped at
// the sidebar's height. With nothing stored it opens 80 pixels past the caption: caption 24 gives
// 104, and a stored 700 in a sidebar of 600 gives 600.
void MainEditorWindowController::feedbackDisclosureClicked() {
    if (!m_activityPane || !m_navigatorSplitView)
        return;
    const int caption = activityCaptionHeight();
    const int sidebar = m_navigatorSplitView->height();
    int height;
    if (areFeedbackDetailsClosed()) {
        height = m_activityPaneHeight > 0 ? int(m_activityPaneHeight) : caption + 80;
        height = std::min(height, sidebar);
        m_feedbackDisclosureButton->setChecked(true);
    } else {
        m_activityPaneHeight = m_activityPane->height();
        height = caption + 3;
        m_feedbackDisclosureButton->setChecked(false);
    }
    setSplitterPaneSize(m_navigatorSplitView, 1, height, 0);
    alignActivityPaneControls();
    if (isWindowLoaded())
        windowLayoutChanged();
}

void MainEditorWindowController::updateFeedbackDisclosureButtonState() {
    if (!m_feedbackDisclosureButton)
        return;
    const bool closed = areFeedbackDetailsClosed();
    m_feedbackDisclosureButton->setToolTip(text(closed ? "action_show_messages" : "action_hide_messages"));
    // The arrow points to where the pane goes on a click.
    m_feedbackDisclosureButton->setChecked(!closed);
    m_feedbackDisclosureButton->setIcon(
        windowImage(closed ? QStringLiteral("disclosure_closed") : QStringLiteral("disclosure_open")));
}

void MainEditorWindowController::alignActivityPaneControls() {
    if (!m_activityPane)
        return;
    const int pane = m_activityPane->height();
    const int caption = activityCaptionHeight();
    m_activityCaption->setGeometry(0, 0, m_activityPane->width(), caption);
    // An open pane shows its messages.
    if (!m_feedbackTable && !areFeedbackDetailsClosed())
        feedbackTable();
    const QRect below(0, caption + 1, m_activityPane->width(), std::max(0, pane - caption - 1));
    if (m_feedbackTable)
        m_feedbackTable->setGeometry(below);
    else if (m_feedbackStandIn)
        m_feedbackStandIn->setGeometry(below);
}

// A repeated value returns at once, so the call in windowDidLoad has an effect only if
// m_progressVisible starts out true. The caption label and the progress widgets take turns in the
// same row.
void MainEditorWindowController::setProgressIndicatorVisible(bool visible) {
    if (visible == m_progressVisible || !m_progressIndicator)
        return;
    m_progressVisible = visible;
    m_activityCaptionLabel->setVisible(!visible);
    m_progressLabel->setVisible(visible);
    m_progressIndicator->setVisible(visible);
    // Indeterminate while shown.
    m_progressIndicator->setRange(0, visible ? 0 : 1);
}

// window() is called for its effect, its result unused: the label is tested after it and may not
// exist earlier. progress makes no such call and does nothing without a label. Both ignore the
// number passed in, as the bar shows no fraction.
void MainEditorWindowController::startProgress(double, const QString &title) {
    window();
    if (!m_progressLabel)
        return;
    m_progressLabel->setText(title);
    setProgressIndicatorVisible(true);
    showProgressNow();
}

void MainEditorWindowController::progress(double, const QString &title) {
    if (!m_progressLabel)
        return;
    m_progressLabel->setText(title);
    showProgressNow();
}

void MainEditorWindowController::showProgressNow() {
    // Long work such as a print or an export keeps the event loop until it ends: the caption is
    // laid out and drawn at once, so that the user sees what is running meanwhile.
    if (!m_activityCaption->isVisible())
        return;
    // The new text may need another width, so the layout is applied first; repaint then draws at
    // once, where update would wait for the event loop.
    m_activityCaption->layout()->activate();
    m_activityCaption->repaint();
}

void MainEditorWindowController::endProgress() {
    setProgressIndicatorVisible(false);
}

// ---- layout -------------------------------------------------------------------------------------

void MainEditorWindowController::restoreWindowLayout() {
    // Restores the sidebar width, then the activity pane, then whether the sidebar is closed. A
    // stored size of 1 or less counts as none; in that case an open activity pane is closed.
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const double width = defaults.doubleForKey(QStringLiteral("mainwindow.sidebar.width"));
    // Stored sizes are outside input: at most what leaves the editor area its room.
    if (width > 1)
        setSplitterPaneSize(m_splitView, 0, int(width), 1);
    alignActivityPaneControls();
    // Before the first layout the splitter may have no height, so the window's height is the
    // limit.
    const int sidebar =
        m_navigatorSplitView->height() > 0 ? m_navigatorSplitView->height() : m_window->height();
    const double height = defaults.doubleForKey(QStringLiteral("mainwindow.activityPane.height"));
    if (height > 1)
        setSplitterPaneSize(m_navigatorSplitView, 1, std::min(int(height), sidebar), 0);
    else if (!areFeedbackDetailsClosed())
        feedbackDisclosureClicked();
    if (defaults.boolForKey(QStringLiteral("mainwindow.explorer.closed")))
        hideMindMapExplorer();
    updateExplorerVisibility();
    updateFeedbackDisclosureButtonState();
    EditorWindowController::restoreWindowLayout();
}

// Before the window is loaded nothing is stored; otherwise the start sizes could overwrite the
// saved ones before restoreWindowLayout has read them.
void MainEditorWindowController::windowLayoutChanged() {
    EditorWindowController::windowLayoutChanged();
    if (!isWindowLoaded())
        return;
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setDouble(QStringLiteral("mainwindow.sidebar.width"), m_navigatorSplitView->width());
    defaults.setDouble(QStringLiteral("mainwindow.activityPane.height"), m_activityPane->height());
    updateExplorerVisibility();
    alignExplorerControls();
    updateFeedbackDisclosureButtonState();
}

void MainEditorWindowController::windowDidUpdate() {
    EditorWindowController::windowDidUpdate();
    if (isWindowClosing())
        return;
    if (SidebarExplorer *explorer = activeExplorer())
        explorer->windowDidUpdate();
}

// The flag goes up first, so tab changes and queued view creation during closing do nothing. The
// collapsed state is stored however the window closes; windowClosedByUser runs only if
// beginClosing returns true.
void MainEditorWindowController::windowWillClose() {
    m_windowIsClosing = true;
    const bool byUser = beginClosing();
    UserDefaults::standardUserDefaults().setBool(QStringLiteral("mainwindow.explorer.closed"),
                                                 isExplorerCollapsed());
    if (byUser)
        windowClosedByUser();
}

void MainEditorWindowController::windowClosedByUser() {
    if (EditorWindowDocument *document = editorDocument())
        document->canCloseDocument();
    // The document controller saves every editor, remembers the map and quits.
    NotificationCenter::defaultCenter().postNotification(MainWindowWillCloseNotification, this);
}

// ---- commands -----------------------------------------------------------------------------------

void MainEditorWindowController::newDocument() {
    if (SidebarExplorer *explorer = activeExplorer())
        explorer->performAction(QStringLiteral("newDocument"), 0, nullptr);
}

bool MainEditorWindowController::respondsToAction(const QString &action) const {
    return action == QLatin1String("importDocument") || action == QLatin1String("importPdf") ||
           action == QLatin1String("openInAssistantEditor") ||
           EditorWindowController::respondsToAction(action);
}

// Refuses everything while closing. The title of the toggle command follows the state, but only
// for a menu entry. New and import commands need an explorer on the current tab that both knows
// the action and allows it.
bool MainEditorWindowController::validateUserInterfaceItem(UIValidator &item) {
    if (isWindowClosing())
        return false;
    const QString &action = item.action();
    if (action == QLatin1String("toggleMindMapExplorer")) {
        if (item.isMenuItem())
            item.setTitle(text(isExplorerCollapsed() ? "action_show_mindmap_explorer"
                                                     : "action_hide_mindmap_explorer"));
        return true;
    }
    if (action == QLatin1String("newDocument") || action == QLatin1String("importDocument") ||
        action == QLatin1String("importPdf")) {
        SidebarExplorer *explorer = activeExplorer();
        return explorer && explorer->respondsToAction(action) && explorer->validateUserInterfaceItem(item);
    }
    if (action == QLatin1String("openInAssistantEditor")) {
        EditorWindowDocument *document = editorDocument();
        return document && document->editorInterface() && document->editorInterface()->currentStorage();
    }
    return EditorWindowController::validateUserInterfaceItem(item);
}

// Import commands go to the current tab's explorer and the assistant command to the router; both
// then ask for an update. The rest is the base class's, and the return there skips setNeedsUpdate.
void MainEditorWindowController::performAction(const QString &action, qint64 tag, QAction *sender) {
    if (action == QLatin1String("importDocument") || action == QLatin1String("importPdf")) {
        if (SidebarExplorer *explorer = activeExplorer())
            explorer->performAction(action, tag, sender);
    } else if (action == QLatin1String("openInAssistantEditor")) {
        // The document controller opens the map in an assistant window.
        router().forwardAction(this, action, tag, sender);
    } else {
        EditorWindowController::performAction(action, tag, sender);
        return;
    }
    setNeedsUpdate();
}

// ---- AssistantEditorWindowController ------------------------------------------------------------

AssistantEditorWindowController::AssistantEditorWindowController(EditorWindowDocument *document)
    : EditorWindowController(document, true) {}

// There is no sidebar here, so the canvas is pane 0 and the inspector pane 1, one lower than in
// the main window.
void AssistantEditorWindowController::windowDidLoad() {
    EditorWindowController::windowDidLoad();
    // The canvas gives way before the inspector when the window shrinks.
    m_splitView->setStretchFactor(0, 1);
    m_splitView->setStretchFactor(1, 0);
}

// The new map goes to the provider of the map open now. editor and provider are used only after a
// non-empty id, so newMindMapFromTemplate has to return an empty one for a null provider.
void AssistantEditorWindowController::newDocument() {
    EditorWindowDocument *document = editorDocument();
    EditorInterface *editor = document ? document->editorInterface() : nullptr;
    MindMapStorage *storage = editor ? editor->currentStorage() : nullptr;
    MindMapProvider *provider = storage ? storage->provider() : nullptr;
    const QString id = newMindMapFromTemplate(provider, storage, this);
    if (!id.isEmpty())
        editor->asyncOpenMindMap(provider->id(), id, QVariant());
}

// Only newDocument is judged here: without an open storage there is no provider to make the map
// in.
bool AssistantEditorWindowController::validateUserInterfaceItem(UIValidator &item) {
    if (item.action() == QLatin1String("newDocument")) {
        EditorWindowDocument *document = editorDocument();
        return !isWindowClosing() && document && document->editorInterface() &&
               document->editorInterface()->currentStorage();
    }
    return EditorWindowController::validateUserInterfaceItem(item);
}

} // namespace quorvix
