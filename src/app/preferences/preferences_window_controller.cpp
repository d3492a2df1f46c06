/*
 * Keeps one preferences window and moves it between its panes. showPreferences leads to showPane,
 * which selects the pane, places the window if it was hidden, and then shows it. m_current is the
 * state these steps share: it decides which pane hears about appearing, disappearing and the end
 * of editing. Panes build their controls late, so a pane has to be loaded before its size is used.
 * Closing stores the position that the next placement reads.
 */
#include "app/preferences/preferences_window_controller.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolBar>

#include <algorithm>

#include "app/preferences/general_options_view_controller.h"
#include "app/preferences/global_fonts_view_controller.h"
#include "app/preferences/image_settings_view_controller.h"
#include "app/preferences/maintenance_view_controller.h"
#include "app/preferences/snap_options_view_controller.h"
#include "app/qv1_editor_document.h"
#include "window/dialogs/layout_mode_panel_controller.h"
#include "app/qvr_document_controller.h"
#include "platform/user_defaults.h"
#include "window/shell/editor_window_host.h"

namespace quorvix {

namespace {

PreferencesWindowController *s_window = nullptr;

// The window the preferences belong to: the editor window in front, else the main editor's.
QWidget *anchorWindow(const QWidget *self) {
    // The preferences window may itself be the active one and cannot be its own anchor. When no
    // editor window is found either, the result is null and the caller takes the primary screen.
    QWidget *active = QApplication::activeWindow();
    if (active && active != self)
        return active;
    QvrDocumentController *controller = QvrDocumentController::sharedDocumentController();
    QV1EditorDocument *main = controller ? controller->singletonDocument() : nullptr;
    return main && main->windowHost() ? main->windowHost()->window() : nullptr;
}

} // namespace

const QString PreferencesWindowController::FrameKey = QStringLiteral("PreferencesWindow.Frame");

// QRect::right() is left + width - 1, hence the + 1. In an area from 0 to 1919, a frame 600 wide
// at left 1500 has the limit 1919 + 1 - 600 = 1320 and moves there. The inner max keeps the upper
// limit from falling below the lower one, which std::clamp does not allow.
QRect PreferencesWindowController::placedFrame(const QRect &frame, const QRect &area, bool centre) {
    QRect placed = frame;
    if (centre)
        placed.moveCenter(area.center());
    // Inside the visible area; a window larger than it keeps its top left corner in it.
    placed.moveLeft(
        std::clamp(placed.left(), area.left(), std::max(area.left(), area.right() + 1 - placed.width())));
    placed.moveTop(
        std::clamp(placed.top(), area.top(), std::max(area.top(), area.bottom() + 1 - placed.height())));
    return placed;
}

void PreferencesWindowController::placeOnScreen() {
    QRect frame(QPoint(), frameGeometry().size().expandedTo(size()));
    const QStringList stored = UserDefaults::standardUserDefaults().stringForKey(FrameKey).split(
        QLatin1Char(' '), Qt::SkipEmptyParts);
    // Text such as "120 80" gives a place; anything but exactly two whole numbers counts as none,
    // and the window is centred.
    bool xOk = false, yOk = false;
    const int x = stored.value(0).toInt(&xOk), y = stored.value(1).toInt(&yOk);
    const bool hasFrame = stored.size() == 2 && xOk && yOk;
    QScreen *screen = nullptr;
    if (hasFrame) {
        frame.moveTopLeft(QPoint(x, y));
        screen = QGuiApplication::screenAt(frame.center());
    }
    // A place stored on a display that is now disconnected finds no screen. hasFrame stays true
    // then, so the frame is pushed to the nearest spot inside the fallback screen rather than
    // centred.
    if (!screen) {
        QWidget *anchor = anchorWindow(this);
        screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen();
    }
    if (!screen)
        return;
    move(placedFrame(frame, screen->availableGeometry(), !hasFrame).topLeft());
}

PreferencesWindowController *PreferencesWindowController::instance() {
    if (!s_window)
        s_window = new PreferencesWindowController;
    return s_window;
}

bool PreferencesWindowController::exists() {
    return s_window != nullptr;
}

PreferencesWindowController::PreferencesWindowController() {
    setObjectName(QStringLiteral("preferencesWindow"));
    // Qt leaves this window out when it decides whether the last window has closed, so open
    // preferences do not keep the program running.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto *toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("preferencesToolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar->setIconSize(QSize(32, 32));
    // Takes the toolbar out of the main window's context menu, where the user could otherwise hide
    // the pane buttons.
    toolbar->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, toolbar);
    m_actions = new QActionGroup(this);
    m_actions->setExclusive(true);
    m_stack = new QStackedWidget(this);
    setCentralWidget(m_stack);

    auto *general = new GeneralOptionsViewController;
    // The layout of new maps is chosen in the editor window's layout dialog.
    general->setLayoutModeChooser([](QWidget *parent, const NodeLayoutParams &current) {
        return LayoutModePanelController::selectLayoutModeWithDelegate({}, current, parent);
    });
    // The order of these calls is the order of the toolbar buttons, and the first pane is the one
    // selected at the start.
    addPane(general);
    addPane(new SnapOptionsViewController);
    addPane(new GlobalFontsViewController);
    addPane(new QV2ImageSettingsViewController);
    addPane(new MaintenanceViewController);
    for (QAction *action : m_actions->actions())
        toolbar->addAction(action);

    // Both keys go through close(), so closeEvent can still end editing or refuse.
    for (const QKeySequence &keys : {QKeySequence(QKeySequence::Close), QKeySequence(Qt::Key_Escape)}) {
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
    setMinimumWidth(MinimumWidth);
    selectPane(m_panes.first()->paneIdentifier());
}

// The stack becomes the pane's parent. The action carries the pane's identifier as its object
// name, by which selectPane and changeEvent match the two.
void PreferencesWindowController::addPane(PreferencesPane *pane) {
    m_panes.append(pane);
    m_stack->addWidget(pane);
    QAction *action = m_actions->addAction(pane->paneToolbarImage(), pane->paneToolbarLabel());
    action->setObjectName(pane->paneIdentifier());
    action->setCheckable(true);
    connect(action, &QAction::triggered, this, [this, pane] { selectPane(pane->paneIdentifier()); });
}

PreferencesPane *PreferencesWindowController::pane(const QString &paneIdentifier) const {
    for (PreferencesPane *pane : m_panes)
        if (pane->paneIdentifier() == paneIdentifier)
            return pane;
    return nullptr;
}

QString PreferencesWindowController::currentPaneIdentifier() const {
    return m_current ? m_current->paneIdentifier() : QString();
}

void PreferencesWindowController::selectPane(const QString &paneIdentifier) {
    PreferencesPane *next = pane(paneIdentifier);
    if (!next)
        next = m_current ? m_current : m_panes.first();
    // Choosing the shown pane again sends no appear or disappear calls.
    if (next == m_current) {
        next->ensureViewLoaded();
        return;
    }
    PreferencesPane *previous = m_current;
    // A pane is told that it goes away only if it was on screen, the counterpart of the
    // paneWillAppear call below.
    if (previous && isVisible()) {
        previous->commitEditing();
        previous->paneDidDisappear();
    }
    // Loading fixes the pane's size, which the stack's size is taken from below.
    next->ensureViewLoaded();
    m_current = next;
    // The window takes the shown pane's own fixed size.
    m_stack->setCurrentWidget(next);
    // The stack is sized before the window, whose size hint depends on it. A pane of 400 by 300
    // gives a stack of 515 by 300.
    m_stack->setFixedSize(next->size().expandedTo(QSize(MinimumWidth, 0)));
    // Needed when the pane was not chosen by a toolbar click. setChecked does not emit triggered,
    // so selectPane is not entered again.
    for (QAction *action : m_actions->actions())
        action->setChecked(action->objectName() == next->paneIdentifier());
    setWindowTitle(next->paneToolbarLabel());
    if (isVisible())
        next->paneWillAppear();
    setFixedSize(sizeHint().expandedTo(QSize(MinimumWidth, 0)));
    if (QWidget *key = next->paneInitialKeyView())
        key->setFocus();
}

void PreferencesWindowController::showPane(const QString &paneIdentifier) {
    selectPane(paneIdentifier);
    // Read before show(): selectPane has called paneWillAppear only if the window was already
    // visible, so the call at the end covers the other case and the pane hears it once. Selecting
    // first also gives placeOnScreen the final size.
    const bool wasVisible = isVisible();
    if (!wasVisible)
        placeOnScreen();
    show();
    raise();
    activateWindow();
    if (!wasVisible && m_current)
        m_current->paneWillAppear();
}

void PreferencesWindowController::changeEvent(QEvent *event) {
    QMainWindow::changeEvent(event);
    // An event can arrive before the constructor has made the action group.
    if (event->type() != QEvent::PaletteChange || !m_actions)
        return;
    for (QAction *action : m_actions->actions())
        if (const PreferencesPane *shown = pane(action->objectName()))
            action->setIcon(shown->paneToolbarImage());
}

void PreferencesWindowController::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
}

void PreferencesWindowController::closeEvent(QCloseEvent *event) {
    if (m_current) {
        // A pane that cannot finish editing keeps the window open, and neither its disappearance
        // nor the position is recorded.
        if (!m_current->commitEditing()) {
            event->ignore();
            return;
        }
        m_current->paneDidDisappear();
    }
    // pos() and move() both refer to the frame's corner, so the window does not drift by the
    // height of its title bar from one opening to the next.
    const QPoint at = pos();
    UserDefaults::standardUserDefaults().setString(FrameKey, QStringLiteral("%1 %2").arg(at.x()).arg(at.y()));
    QMainWindow::closeEvent(event);
}

void showPreferences(const QString &paneIdentifier) {
    PreferencesWindowController::instance()->showPane(paneIdentifier);
}

} // namespace quorvix
