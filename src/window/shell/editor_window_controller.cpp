#include "window/shell/editor_window_controller.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "canvas/mind_map_editor.h"
#include "model/feedback_item.h"
#include "model/map_slides.h"
#include "model/mind_map.h"
#include "platform/notification_center.h"
#include "platform/startup_trace.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "store/cloud/cloud_service.h"
#include "store/cloud/cloud_services.h"
#include "store/mind_map_storage.h"
#include "window/bars/bar_animation.h"
#include "window/bars/editor_action_bar.h"
#include "window/bars/notification_view_controller.h"
#include "window/dialogs/date_picker_view_controller.h"
#include "window/dialogs/editor_window_dialogs.h"
#include "window/kit/laid_out_widget.h"
#include "window/kit/plain_text.h"
#include "window/kit/splitter_panes.h"
#include "window/kit/text_editing.h"
#include "window/kit/toolbar_background.h"
#include "window/kit/view_layout_helpers.h"
#include "window/kit/window_frames.h"
#include "window/kit/window_images.h"
#include "window/shell/editor_window_document.h"
#include "window/shell/window_actions.h"
#include "window/shell/window_factories.h"
#include "window/shell/window_notifications.h"
#include "window/toolbar/qv_toolbar.h"

namespace quorvix {

const QString EditorWindowController::MainWindowFrameName = QStringLiteral("Quorvix.MainWindowFrame");
const QString EditorWindowController::AssistantWindowFrameName =
    QStringLiteral("Quorvix.AssistantEditorWindowFrame");

namespace {

// Beside a frame name: whether the window was maximised over that frame.
const QString MaximizedSuffix = QStringLiteral(".maximized");

constexpr int DefaultWindowWidth = 1280;
constexpr int DefaultWindowHeight = 800;
constexpr int DefaultInspectorWidth = 290;
// Room kept for the window manager's frame around a window on a small screen:
// a title bar above, a border on the other sides.
constexpr int WindowFrameRoomTop = 40;
constexpr int WindowFrameRoomSide = 8;

// The inspector pane: its tabs fill it.
class InspectorArea : public QWidget {
public:
    InspectorArea() {
        setObjectName(QStringLiteral("inspectorContainer"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    }
    QSize sizeHint() const override { return {DefaultInspectorWidth, 600}; }
    QSize minimumSizeHint() const override { return {150, 100}; }
};

bool isInputEvent(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::TouchEnd:
    case QEvent::Drop:
    case QEvent::FocusIn:
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- EditorWindow -------------------------------------------------------------------------------

EditorWindow::EditorWindow(EditorWindowController *controller) : m_controller(controller) {
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void EditorWindow::closeEvent(QCloseEvent *event) {
    if (!m_controller->windowShouldClose()) {
        event->ignore();
        return;
    }
    event->accept();
    m_controller->windowWillClose();
}

void EditorWindow::changeEvent(QEvent *event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        m_controller->windowStateChanged(static_cast<QWindowStateChangeEvent *>(event)->oldState());
    if (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowStateChange)
        m_controller->setNeedsUpdate();
}

// ---- creation -----------------------------------------------------------------------------------

EditorWindowController::EditorWindowController(EditorWindowDocument *document, bool assistantEditor)
    : m_document(document), m_isAssistantEditor(assistantEditor) {
    m_router = new ActionRouter([this] { return commandChain(); }, this);
    m_windowActions = std::make_unique<EditorWindowActions>(this);
    m_textViewActions = std::make_unique<TextViewActions>(this);
    m_updateTimer.setSingleShot(true);
    m_updateTimer.setInterval(0);
    connect(&m_updateTimer, &QTimer::timeout, this, &EditorWindowController::windowDidUpdate);
}

EditorWindowController::~EditorWindowController() {
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
    qApp->removeEventFilter(this);
    if (m_mindMapView) {
        m_mindMapView->setModelessEditor(nullptr);
        m_mindMapView->setHierarchyListener(nullptr);
        m_mindMapView->setMindMapChangedListener(nullptr);
        m_mindMapView->setMindMap(nullptr);
    }
    if (m_document && m_document->slides())
        m_document->slides()->setPresenter(nullptr);
    delete m_window;
    qDeleteAll(m_ownedPanels);
}

QList<ActionResponder *> EditorWindowController::commandChain() const {
    // While the application quits, no command is offered.
    if (m_commandsOffered && !m_commandsOffered())
        return {};
    // A rich text view with the keyboard focus formats its own text; then an inspector tab whose
    // view has the keyboard focus answers.
    QList<ActionResponder *> chain{m_textViewActions.get()};
    for (InspectorPanel *panel : std::as_const(m_ownedPanels))
        if (ActionResponder *focused = panel ? panel->focusedResponder() : nullptr)
            chain.append(focused);
    chain += {m_canvasActions.get(), m_windowActions.get(), const_cast<EditorWindowController *>(this)};
    if (m_toolbar)
        chain.append(m_toolbar.data());
    chain += m_commandLinks;
    return chain;
}

QMainWindow *EditorWindowController::window() {
    if (!m_window && !m_disposed)
        windowDidLoad();
    return m_window;
}

MindMap *EditorWindowController::getActiveMindMap() const {
    return m_mindMapView ? m_mindMapView->mindMap() : nullptr;
}

bool EditorWindowController::isEditorEnabled() const {
    return m_mindMapView && !m_mindMapView->isHidden();
}

QString EditorWindowController::windowTitleForDocumentDisplayName(const QString &) const {
    // The title never shows the map's name.
    const QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("Quorvix") : name;
}

void EditorWindowController::setDocument(EditorWindowDocument *document) {
    if (m_document && m_document->slides()) {
        m_document->slides()->setPresenter(nullptr);
        if (m_mindMapView)
            m_mindMapView->setPresentedSlide(nullptr);
    }
    m_document = document;
    if (document && m_mindMapView) {
        m_mindMapView->setMindMap(document->mindMap());
        if (document->slides())
            document->slides()->setPresenter(m_mindMapView);
    }
    setNeedsUpdate();
}

// ---- loading ------------------------------------------------------------------------------------

void EditorWindowController::buildWindowContents() {
    m_window = new EditorWindow(this);
    m_window->setObjectName(m_isAssistantEditor ? QStringLiteral("assistantEditorWindow")
                                                : QStringLiteral("mainEditorWindow"));
    m_window->setWindowTitle(windowTitleForDocumentDisplayName(QString()));
    m_router->setWindow(m_window);

    m_splitView = new QSplitter(Qt::Horizontal);
    m_splitView->setObjectName(QStringLiteral("splitView"));
    m_splitView->setChildrenCollapsible(true);
    // The editor area: the style toolbar strip over the canvas, laid out by the controller.
    m_editorContainer = new LaidOutWidget(
        QStringLiteral("editorContainer"), [this] { alignEditorAndStyleToolbar(); }, QSize(700, 600),
        QSize(200, 100));
    QSizePolicy stretching(QSizePolicy::Expanding, QSizePolicy::Expanding);
    stretching.setHorizontalStretch(1);
    m_editorContainer->setSizePolicy(stretching);
    m_inspectorContainer = new InspectorArea;
    m_splitView->addWidget(m_editorContainer);
    m_splitView->addWidget(m_inspectorContainer);
    m_splitView->setStretchFactor(0, 1);
    m_splitView->setStretchFactor(1, 0);
    // The editor area cannot be collapsed; the inspector can.
    m_splitView->setCollapsible(0, false);
    m_window->setCentralWidget(m_splitView);

    auto *editor = new MindMapEditor(m_editorContainer);
    m_mindMapView = editor;
    m_canvasActions = std::make_unique<CanvasActions>(editor, this);
    if (m_document)
        m_document->setUpCanvas(editor);
    // A topic's date is picked in the window's date popover.
    editor->setDatePickerFactory([](const QDateTime &initial, std::function<void(const QDateTime &)> picked) {
        return DatePickerViewController::pickerReportingTo(std::move(picked), initial);
    });
    // The action bars over the selected element; their commands travel along this window's chain.
    editor->setActionBarFactory([this](int type, MindMapElement *element, QWidget *parent) -> QWidget * {
        EditorActionBarController *bar = makeEditorActionBar(type, element, parent, m_router);
        return bar ? bar->view() : nullptr;
    });
    connect(editor, &MindMapViewer::mapChanged, this, &EditorWindowController::setNeedsUpdate);
    connect(editor, &MindMapViewer::nextSlideRequested, this, &EditorWindowController::nextSlide);
    connect(editor, &MindMapViewer::previousSlideRequested, this, &EditorWindowController::previousSlide);
    connect(editor, &MindMapEditor::togglePresentationModeRequested, this,
            [this] { m_router->sendAction(QStringLiteral("togglePresentationMode")); });

    m_styleToolbar = new ToolbarBackground(m_editorContainer);
    m_styleToolbar->setObjectName(QStringLiteral("styleToolbar"));
    m_styleToolbar->hide();
    m_hideStyleToolsButton = new QToolButton(m_styleToolbar);
    m_hideStyleToolsButton->setObjectName(QStringLiteral("hideStyleToolsButton"));
    m_hideStyleToolsButton->setAutoRaise(true);
    m_hideStyleToolsButton->hide();
    connect(m_hideStyleToolsButton, &QToolButton::clicked, this, &EditorWindowController::hideStyleToolbar);

    auto floatingButton = [this](const char *name, const char *image) {
        auto *button = new QToolButton(m_editorContainer);
        button->setObjectName(QString::fromLatin1(name));
        button->setIcon(windowImage(QString::fromLatin1(image)));
        button->setIconSize(QSize(20, 20));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    m_fullscreenButton = floatingButton("fullscreenButton", "fullscreen");
    connect(m_fullscreenButton, &QToolButton::clicked, this,
            [this] { m_router->sendAction(QStringLiteral("toggleFullScreenMode")); });
    m_nextSlideButton = floatingButton("nextSlideButton", "next_slide");
    m_previousSlideButton = floatingButton("previousSlideButton", "previous_slide");
    connect(m_nextSlideButton, &QToolButton::clicked, this, &EditorWindowController::nextSlide);
    connect(m_previousSlideButton, &QToolButton::clicked, this, &EditorWindowController::previousSlide);

    auto *inspectorLayout = new QVBoxLayout(m_inspectorContainer);
    inspectorLayout->setContentsMargins(0, 0, 0, 0);
    m_inspectorTabs = new QStackedWidget(m_inspectorContainer);
    m_inspectorTabs->setObjectName(QStringLiteral("inspectorTabs"));
    inspectorLayout->addWidget(m_inspectorTabs);
    m_dialogs = std::make_unique<EditorWindowDialogs>(this);
}

void EditorWindowController::windowDidLoad() {
    if (m_window)
        return;
    buildWindowContents();
    traceStartupStep("window: contents");
    m_hasRtlLayout = quorvix::hasRtlLayout(m_window.data());
    const QString frameName = m_isAssistantEditor ? AssistantWindowFrameName : MainWindowFrameName;
    translate();
    setupInspector();
    traceStartupStep("window: inspector");
    setupToolbar();
    traceStartupStep("window: toolbar");
    setupStyleToolbar();
    setupExplorer();
    traceStartupStep("window: explorer");
    m_notificationViewController = new NotificationViewController(this);

    // The frame kept under the frame name, fitted to the screens; else the default size, centred.
    const std::optional<QRect> stored =
        frameFromString(UserDefaults::standardUserDefaults().stringForKey(frameName));
    if (stored) {
        m_window->setGeometry(frameFittingScreens(*stored));
        // A window closed maximised opens so, over the frame it goes back to.
        if (UserDefaults::standardUserDefaults().boolForKey(frameName + MaximizedSuffix))
            m_window->setWindowState(m_window->windowState() | Qt::WindowMaximized);
    } else {
        QRect frame(0, 0, DefaultWindowWidth, DefaultWindowHeight);
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            // The window's geometry leaves out the window manager's title bar
            // and borders: on a small screen they keep their room around it.
            const QRect room = screen->availableGeometry().adjusted(
                WindowFrameRoomSide, WindowFrameRoomTop, -WindowFrameRoomSide, -WindowFrameRoomSide);
            frame.setSize(frame.size().boundedTo(room.size()));
            frame.moveCenter(room.center());
        }
        m_window->setGeometry(frame);
    }
    // A window for another map opens beside the editor windows shown, not hidden under one.
    if (m_isAssistantEditor && !m_window->isMaximized()) {
        QList<QRect> shown;
        for (QWidget *other : QApplication::topLevelWidgets())
            if (other != m_window && other->isVisible() && qobject_cast<EditorWindow *>(other))
                shown << other->geometry();
        const QScreen *screen = QGuiApplication::screenAt(m_window->geometry().center());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        m_window->setGeometry(
            cascadedFrame(m_window->geometry(), shown, screen ? screen->availableGeometry() : QRect()));
    }
    // Laid out now, hidden as it is, so that the layout is restored over real sizes.
    if (m_window->layout())
        m_window->layout()->activate();
    initializePaneSizes(m_splitView);

    restoreWindowLayout();
    alignEditorAndStyleToolbar();
    updateSlideButtons();
    observeNotifications();
    m_nextSlideButton->hide();
    m_previousSlideButton->hide();
    if (m_document)
        m_mindMapView->setMindMap(m_document->mindMap());
    if (m_document && m_document->slides())
        m_document->slides()->setPresenter(m_mindMapView);
    connect(m_splitView, &QSplitter::splitterMoved, this, [this] {
        if (m_windowLoaded)
            windowLayoutChanged();
    });
    qApp->installEventFilter(this);
    m_windowLoaded = true;
    setNeedsUpdate();
    traceStartupStep("window: loaded");
}

void EditorWindowController::initializePaneSizes(QSplitter *splitter) {
    // Every pane takes its natural size, the one that stretches takes the rest.
    const bool across = splitter->orientation() == Qt::Horizontal;
    const int total = across ? splitter->width() : splitter->height();
    QList<int> sizes;
    int used = 0, stretching = -1;
    for (int i = 0; i < splitter->count(); ++i) {
        const QWidget *pane = splitter->widget(i);
        const QSizePolicy policy = pane->sizePolicy();
        if ((across ? policy.horizontalStretch() : policy.verticalStretch()) > 0 && stretching < 0)
            stretching = i;
        const int size =
            pane->isHidden() ? 0 : (across ? pane->sizeHint().width() : pane->sizeHint().height());
        sizes.append(size);
        used += size;
    }
    if (stretching >= 0)
        sizes[stretching] = std::max(0, total - (used - sizes[stretching]));
    splitter->setSizes(sizes);
}

void EditorWindowController::translate() {
    m_hideStyleToolsButton->setToolTip(
        appendAction(text("action_toggle_style_toolbar"),
                     QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T).toString(QKeySequence::NativeText)));
    m_nextSlideButton->setToolTip(text("action_next_slide"));
    m_previousSlideButton->setToolTip(text("action_previous_slide"));
    m_fullscreenButton->setToolTip(text("editor_menu_full_screen_edit_mode"));
}

QString EditorWindowController::appendAction(const QString &action, const QString &shortcut) {
    return QStringLiteral("%1  (%2)").arg(action, shortcut);
}

void EditorWindowController::setupToolbar() {
    if (m_toolbar) {
        m_window->removeToolBar(m_toolbar);
        delete m_toolbar;
    }
    setSearchBar(nullptr);
    m_toolbar = new QvProToolbar(this);
    m_window->addToolBar(Qt::TopToolBarArea, m_toolbar);
}

void EditorWindowController::setupStyleToolbar() {
    // Right to left the controls are mirrored.
    m_styleToolbar->setMirrored(m_hasRtlLayout);
    // The strip is hidden on most starts: its items wait until it shows.
}

void EditorWindowController::buildStyleToolbarItems() {
    if (m_styleToolbarItemsBuilt || !m_styleToolbar)
        return;
    m_styleToolbarItemsBuilt = true;
    // The strip's items come from the style panels when they are installed.
    const QList<SegmentedControlItem *> items =
        WindowPanelFactory::instance().makeStyleToolbarItems(this, m_styleToolbar);
    if (items.isEmpty())
        return;
    m_styleToolbarDefaultHeight = m_styleToolbar->addSegmentedControlItems(items);
    // Placed as the strip's state says (hidden just above the top edge) before it moves in.
    alignEditorAndStyleToolbar();
    styleToolbarHeightChanged();
}

ToolbarBackground *EditorWindowController::styleToolbar() {
    buildStyleToolbarItems();
    return m_styleToolbar;
}

void EditorWindowController::alignEditorAndStyleToolbar() {
    if (!m_editorContainer || !m_mindMapView)
        return;
    const QRect area = m_editorContainer->rect();
    // The strip along the top edge, the canvas below it; a hidden strip lies
    // just above the top edge and the canvas takes the whole height.
    m_styleToolbarHeight = m_styleToolbarDefaultHeight;
    const int strip = int(m_styleToolbarHeight);
    const bool stripShown = m_styleToolbar && m_styleToolbarVisible && strip > 0;
    if (m_styleToolbar) {
        BarAnimation::finish(m_styleToolbar);
        BarAnimation::finish(m_mindMapView);
        m_styleToolbar->setVisible(stripShown);
        m_styleToolbar->setGeometry(0, stripShown ? 0 : -strip, area.width(), strip);
    }
    const int top = stripShown ? strip : 0;
    m_mindMapView->setGeometry(0, top, area.width(), std::max(0, area.height() - top));
    placeCanvasBars();
    // The full-screen button 8 points in from the canvas's far corner.
    const QRect canvas = m_mindMapView->geometry();
    if (m_fullscreenButton) {
        const QSize size = m_fullscreenButton->sizeHint();
        const int x = m_hasRtlLayout ? canvas.left() + 8 : canvas.right() + 1 - size.width() - 8;
        m_fullscreenButton->setGeometry(x, canvas.bottom() + 1 - size.height() - 8, size.width(),
                                        size.height());
        m_fullscreenButton->raise();
    }
    if (m_nextSlideButton && m_previousSlideButton) {
        const QSize size = m_nextSlideButton->sizeHint();
        const int y = canvas.center().y() - size.height() / 2;
        m_previousSlideButton->setGeometry(canvas.left() + 8, y, size.width(), size.height());
        m_nextSlideButton->setGeometry(canvas.right() + 1 - size.width() - 8, y, size.width(), size.height());
    }
}

void EditorWindowController::observeNotifications() {
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(
        CloudUnsentChangesNotification, nullptr, [this](const Notification &) { showUnsentChanges(); }, this);
    connect(m_mindMapView, &MindMapViewer::userScaleChanged, this,
            &EditorWindowController::zoomFactorChangedNotification);
    center.addObserver(
        MindMapInvokeIconPickerNotification, nullptr,
        [this](const Notification &note) {
            showIconPickerPanel(static_cast<MindMap *>(const_cast<void *>(note.object)), true);
        },
        this);
    center.addObserver(
        MindMapStylesheetChangedNotification, nullptr,
        [this](const Notification &note) {
            if (!m_windowLoaded || !m_mindMapView || note.object != m_mindMapView->mindMap())
                return;
            if (InspectorPanel *panel = builtInspectorPanel(InspectorTabIdentifier::Stylesheet))
                panel->mindMapStylesheetChanged(m_mindMapView->mindMap());
        },
        this);
    center.addObserver(
        QString::fromLatin1(MindMapViewEscapePressedNotification), m_mindMapView.data(),
        [this](const Notification &) { editorEscapePressed(); }, this);
    center.addObserver(
        AfterChangingMindMapNotification, nullptr,
        [this](const Notification &note) { currentMindMapChanged(note.object); }, this);
}

// ---- layout state -------------------------------------------------------------------------------

QString EditorWindowController::prefixKeyName(const QString &suffix) const {
    return (m_isAssistantEditor ? QStringLiteral("assistantwindow") : QStringLiteral("mainwindow")) + suffix;
}

bool EditorWindowController::isInspectorCollapsed() const {
    return !m_splitView || isSplitterPaneCollapsed(m_splitView, m_splitView->indexOf(m_inspectorContainer));
}

int EditorWindowController::inspectorWidth() const {
    return m_inspectorContainer ? m_inspectorContainer->width() : 0;
}

void EditorWindowController::restoreWindowLayout() {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const double width = defaults.doubleForKey(prefixKeyName(QStringLiteral(".inspector.width")));
    if (width > 1.0) {
        // The divider at (frame width - stored width); a stored width is outside
        // input: the editor area keeps at least its minimum.
        const int inspector = m_splitView->indexOf(m_inspectorContainer);
        setSplitterPaneSize(m_splitView, inspector, int(width), m_splitView->indexOf(m_editorContainer));
    }
    if (defaults.boolForKey(prefixKeyName(QStringLiteral(".inspector.closed"))))
        hideInspectorPanel();
    const QString tab = defaults.stringForKey(prefixKeyName(QStringLiteral(".inspector.activetab")));
    const int index = m_tabIdentifiers.indexOf(tab);
    if (index >= 0)
        m_inspectorTabs->setCurrentIndex(index);
    updateInspectorVisibility();
    // Missing or not a number: hidden. The strip's commands store a boolean, a number too.
    const QVariant visible = defaults.objectForKey(prefixKeyName(QStringLiteral(".styletoolbar.visible1")));
    bool isNumber = false;
    double value = 0;
    if (visible.typeId() == QMetaType::Bool) {
        isNumber = true;
        value = visible.toBool() ? 1 : 0;
    } else if (visible.isValid() && visible.typeId() != QMetaType::QString) {
        value = visible.toDouble(&isNumber);
    } else if (const QString text = visible.toString().trimmed();
               text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
               text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        // A boolean as the settings file keeps it.
        isNumber = true;
        value = text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ? 1 : 0;
    } else {
        value = text.toDouble(&isNumber);
    }
    const bool shown = isNumber && value != 0;
    m_styleToolsState = shown ? 0 : 1;
    // Restored at once, not animated.
    if (shown)
        buildStyleToolbarItems();
    m_styleToolbarVisible = shown;
    alignEditorAndStyleToolbar();
}

void EditorWindowController::windowLayoutChanged() {
    if (!m_windowLoaded)
        return;
    UserDefaults::standardUserDefaults().setDouble(prefixKeyName(QStringLiteral(".inspector.width")),
                                                   m_inspectorContainer->width());
    updateInspectorVisibility();
}

void EditorWindowController::saveWindowState() {
    if (!m_window || !m_splitView)
        return;
    // The pane sizes as they are now, as the normal window shows them (a hidden or collapsed
    // inspector keeps its last width; a full-screen mode's hidden panes keep theirs).
    if (m_windowLoaded && m_editorMode == EditorModeNormal && !isInspectorCollapsed())
        windowLayoutChanged();
    saveInspectorState();
    const QString frameName = m_isAssistantEditor ? AssistantWindowFrameName : MainWindowFrameName;
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setString(frameName, frameString(m_window->normalGeometry()));
    defaults.setBool(frameName + MaximizedSuffix,
                     m_window->isMaximized() || (isFullScreen() && m_maximizedBeforeFullScreen));
}

void EditorWindowController::saveInspectorState() {
    if (!m_splitView)
        return;
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(prefixKeyName(QStringLiteral(".inspector.closed")),
                     !m_restoreClosedInspector && isInspectorCollapsed());
    const QString tab = selectedTabIdentifier();
    if (!tab.isEmpty())
        defaults.setString(prefixKeyName(QStringLiteral(".inspector.activetab")), tab);
}

// ---- the update pass ----------------------------------------------------------------------------

void EditorWindowController::setNeedsUpdate() {
    if (m_windowLoaded && !m_windowClosing && !m_updateTimer.isActive())
        m_updateTimer.start();
}

bool EditorWindowController::eventFilter(QObject *watched, QEvent *event) {
    if (!m_firstFrameShown && event->type() == QEvent::Paint && watched == m_mindMapView) {
        m_firstFrameShown = true;
        traceStartupStep("first paint of the canvas");
        QTimer::singleShot(0, this, [this] { emit firstFrameShown(); });
    }
    // Menus left to validate are validated before a key that may be one of their shortcuts.
    if (event->type() == QEvent::ShortcutOverride && m_router->menusStale() && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == m_window)
        m_router->validateBeforeShortcut(static_cast<QKeyEvent *>(event));
    // A spin box or an editable list without typing of its own leaves Undo and Redo to the map:
    // its text field does not take the keys, the menu's shortcut (validated above) does.
    if (auto *widget = qobject_cast<QWidget *>(watched);
        event->type() == QEvent::ShortcutOverride && widget && widget->window() == m_window &&
        (isValueControl(widget) || isValueControl(widget->parentWidget())) && !focusedTextEditor(m_window)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
            key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y))
            return true;
    }
    // In full screen the pointer at the top edge shows the bars there.
    if (event->type() == QEvent::MouseMove && m_topBarsAutoHide && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == m_window) {
        const auto *move = static_cast<QMouseEvent *>(event);
        if (move->buttons() == Qt::NoButton)
            topBarsPointerMoved(m_window->mapFromGlobal(move->globalPosition().toPoint()));
    }
    // One pass after the input events of a turn of the event loop, however many there were.
    if (isInputEvent(event->type()) && !m_updateTimer.isActive() && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == m_window)
        setNeedsUpdate();
    return false;
}

void EditorWindowController::windowDidUpdate() {
    if (!m_windowLoaded || m_windowClosing || !m_mindMapView)
        return;
    ++m_updatePassCount;
    MindMap *map = m_mindMapView->mindMap();
    if (m_styleToolbar && m_styleToolsState == 0)
        m_styleToolbar->validateSegmentedControlItems();
    if (InspectorPanel *icons = builtInspectorPanel(InspectorTabIdentifier::Icon))
        icons->setEnabled(!m_mindMapView->isReadOnly() && map &&
                          map->selectedElementType() == ElementTypeNode);
    updateSlideButtons();
    updateReadOnly();
    if (InspectorPanel *style = builtInspectorPanel(InspectorTabIdentifier::Style))
        style->selectionChanged(map ? map->focusedElement() : nullptr);
    // A toolbar that full screen hides is kept current for the pointer to show it.
    if (m_toolbar && areTopBarsHidden() && m_toolbarChosenShown)
        m_toolbar->validateItems();
    else if (m_toolbar)
        m_toolbar->validateVisibleItems();
    // Menu items are validated when needed, not in every pass: a menu before it opens, all of
    // them before a key that may be the shortcut of one of their items (the items' shortcuts
    // follow the state), and a shortcut's action again when it is sent.
    m_router->invalidateMenus();
    emit windowUpdated();
}

void EditorWindowController::updateSlideButtons() {
    if (!m_mindMapView || !m_nextSlideButton)
        return;
    MapSlides *slides = m_document ? m_document->slides() : nullptr;
    const qsizetype index = presentedSlideIndex();
    const bool presenting = m_mindMapView->presentingSlides() && index >= 0;
    m_nextSlideButton->setEnabled(presenting && index < slides->count() - 1);
    m_previousSlideButton->setEnabled(presenting && index > 0);
}

bool EditorWindowController::inspectorReadOnly() const {
    const bool forced = m_document && m_document->forcedReadOnly();
    return m_editorMode == EditorModePresentation || m_editorMode == EditorModeSlideShow || forced;
}

void EditorWindowController::updateReadOnly() {
    if (!m_mindMapView)
        return;
    const bool forced = m_document && m_document->forcedReadOnly();
    const bool readOnly = inspectorReadOnly();
    m_mindMapView->setReadOnly(readOnly);
    for (const QString &identifier : {InspectorTabIdentifier::Note, InspectorTabIdentifier::Outline,
                                      InspectorTabIdentifier::Style, InspectorTabIdentifier::Slides})
        if (InspectorPanel *panel = builtInspectorPanel(identifier))
            panel->setReadOnly(readOnly);
    // The lock is drawn only for the document's own read-only state.
    m_mindMapView->setIsForcedLocked(forced);
}

// ---- EditorWindowHost ---------------------------------------------------------------------------

void EditorWindowController::showWindow() {
    QMainWindow *shown = window();
    if (!shown)
        return;
    // A minimised window comes back as it was (maximised or in its frame): shown alone it stays
    // an icon, and a later start of the program, which asks for it, would seem to do nothing.
    if (shown->isMinimized())
        shown->setWindowState(shown->windowState() & ~Qt::WindowMinimized);
    shown->show();
    shown->raise();
    shown->activateWindow();
    m_mindMapView->setFocus(Qt::OtherFocusReason);
    setNeedsUpdate();
}

void EditorWindowController::closeWindow() {
    m_closingForDocument = true;
    if (m_window)
        m_window->close();
}

void EditorWindowController::dispose() {
    if (m_disposed)
        return;
    m_disposed = true;
    m_windowClosing = true;
    m_router->setValidationEnabled(false);
    m_updateTimer.stop();
    qApp->removeEventFilter(this);
    closeChildWindows();
    if (m_mindMapView)
        m_mindMapView->setMindMap(nullptr);
    if (m_document && m_document->slides())
        m_document->slides()->setPresenter(nullptr);
    m_document = nullptr;
    m_closingForDocument = true;
    if (m_window)
        m_window->hide();
    deleteLater();
}

void EditorWindowController::setDocumentTitle(const QString &) {
    showUnsentChanges();
}

bool EditorWindowController::hasUnsentChanges() const {
    MindMapStorage *storage = currentStorage();
    const CloudService *service =
        storage ? CloudServices::instance().serviceOfProvider(storage->provider()) : nullptr;
    return service && service->hasUnsentChanges(storage->id());
}

void EditorWindowController::showUnsentChanges() {
    if (!m_window)
        return;
    // A saved cloud map whose changes wait for the next sync says so in the title until they are up.
    // The mark goes first: the platform adds the application's name to a
    // title that does not end with it, which would then show it twice.
    const QString title = windowTitleForDocumentDisplayName(QString());
    m_window->setWindowTitle(hasUnsentChanges()
                                 ? text("cloud_changes_not_uploaded") + QStringLiteral(" — ") + title
                                 : title);
}

void EditorWindowController::setDocumentEdited(bool) {
    setNeedsUpdate();
}

void EditorWindowController::setForcedReadOnly(bool) {
    updateReadOnly();
    setNeedsUpdate();
}

void EditorWindowController::setIsRecyclerMap(bool inRecycler) {
    if (m_mindMapView)
        m_mindMapView->setIsRecyclerMap(inRecycler);
}

void EditorWindowController::mindMapSwitched() {
    showUnsentChanges();
    // The Stylesheet tab shows the new map's sheet.
    if (InspectorPanel *panel = builtInspectorPanel(InspectorTabIdentifier::Stylesheet))
        panel->mindMapStylesheetChanged(getActiveMindMap());
    setNeedsUpdate();
}

bool EditorWindowController::canAutoSave() const {
    return !m_mindMapView || m_mindMapView->canAutoSave();
}

QMessageBox *EditorWindowController::makeErrorAlert(const QuorvixError &error) {
    auto *box = new QMessageBox(QMessageBox::Warning, windowTitleForDocumentDisplayName(QString()),
                                error.description.isEmpty() ? text("error_caption") : error.description,
                                QMessageBox::Ok, window());
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(plainTextForDisplay(error.failureReason));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("errorAlert"));
    return box;
}

void EditorWindowController::presentError(const QuorvixError &error) {
    makeErrorAlert(error)->open();
}

void EditorWindowController::presentSaveFailure(const QuorvixError &error, std::function<void()> saveAs) {
    QMessageBox *box = makeErrorAlert(error);
    QPushButton *saveAsButton =
        box->addButton(text("action_save_document_as") + QChar(0x2026), QMessageBox::AcceptRole);
    saveAsButton->setObjectName(QStringLiteral("saveAsButton"));
    box->setDefaultButton(saveAsButton);
    // The save panel comes once the alert has gone.
    QObject::connect(box, &QMessageBox::buttonClicked, window(),
                     [saveAsButton, saveAs](QAbstractButton *button) {
                         if (button == saveAsButton && saveAs)
                             QTimer::singleShot(0, saveAs);
                     });
    box->open();
}

bool EditorWindowController::askSaveAsBeforeEditsGo(const QuorvixError &error) {
    const std::unique_ptr<QMessageBox> box(makeErrorAlert(error));
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->setStandardButtons(QMessageBox::Discard);
    QPushButton *saveAsButton =
        box->addButton(text("action_save_document_as") + QChar(0x2026), QMessageBox::AcceptRole);
    saveAsButton->setObjectName(QStringLiteral("saveAsButton"));
    box->setDefaultButton(saveAsButton);
    box->setEscapeButton(saveAsButton);
    box->exec();
    return box->clickedButton() == saveAsButton;
}

bool EditorWindowController::askQuitAnyway(const QuorvixError &error) {
    const std::unique_ptr<QMessageBox> box(makeErrorAlert(error));
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->setStandardButtons(QMessageBox::Cancel);
    QPushButton *quitButton = box->addButton(text("quit_anyway_button"), QMessageBox::DestructiveRole);
    quitButton->setObjectName(QStringLiteral("quitAnywayButton"));
    box->setDefaultButton(QMessageBox::Cancel);
    box->setEscapeButton(QMessageBox::Cancel);
    box->exec();
    return box->clickedButton() == quitButton;
}

bool EditorWindowController::confirmRevertToSaved() {
    QMessageBox box(QMessageBox::Warning, windowTitleForDocumentDisplayName(QString()),
                    text("revert_to_saved_document_title"), QMessageBox::Ok | QMessageBox::Cancel, window());
    box.setInformativeText(text("revert_to_saved_document_message"));
    return box.exec() == QMessageBox::Ok;
}

MindMapDialogs *EditorWindowController::mindMapDialogs() {
    window();
    return m_dialogs.get();
}

// ---- feedback -----------------------------------------------------------------------------------

void EditorWindowController::startProgress(double, const QString &) {}
void EditorWindowController::progress(double, const QString &) {}
void EditorWindowController::endProgress() {}

void EditorWindowController::showEditorNotification(const std::shared_ptr<FeedbackItem> &item,
                                                    double duration) {
    if (window() && m_notificationViewController)
        m_notificationViewController->showEditorNotification(item, duration, m_mindMapView);
}

// ---- closing ------------------------------------------------------------------------------------

bool EditorWindowController::windowShouldClose() {
    return m_closingForDocument || !m_closeCheck || m_closeCheck();
}

void EditorWindowController::closeChildWindows() {
    // Dialogs and pop-ups of the window go before its menus and controls do.
    if (!m_window)
        return;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top == m_window || !top->isVisible())
            continue;
        for (QWidget *parent = top->parentWidget(); parent; parent = parent->parentWidget())
            if (parent == m_window) {
                top->close();
                break;
            }
    }
}

void EditorWindowController::windowWillClose() {
    if (beginClosing())
        windowClosedByUser();
}

bool EditorWindowController::beginClosing() {
    if (m_windowClosing)
        return false;
    const bool byUser = !m_closingForDocument && m_document;
    // From here on the window validates nothing and runs no update pass; its
    // dialogs close before its menus and controls go.
    m_windowClosing = true;
    m_router->setValidationEnabled(false);
    m_updateTimer.stop();
    qApp->removeEventFilter(this);
    closeChildWindows();
    // Nothing is offered any more, menus and shortcuts included.
    for (QAction *action : m_window->findChildren<QAction *>())
        action->setEnabled(false);
    for (InspectorPanel *panel : std::as_const(m_panels))
        if (panel)
            panel->windowWillClose();
    // A map closed in the slide show is kept as the user had folded it.
    if (m_editorMode == EditorModeSlideShow)
        restoreMapStateAfterSlideShow();
    saveWindowState();
    if (m_styleToolbar)
        m_styleToolbar->dropTargetReferences();
    if (m_toolbar)
        m_toolbar->dropTargetReferences();
    if (m_document && m_document->slides())
        m_document->slides()->setPresenter(nullptr);
    m_windowLoaded = false;
    return byUser;
}

void EditorWindowController::windowClosedByUser() {
    EditorWindowDocument *document = m_document;
    document->canCloseDocument();
    if (m_isAssistantEditor && m_document) {
        // Closing an assistant window closes its document.
        m_closingForDocument = true;
        document->closeDocument();
    }
}

void EditorWindowController::toggleMindMapExplorer() {
    m_restoreClosedExplorer = false;
}

} // namespace quorvix
