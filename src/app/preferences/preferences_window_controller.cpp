#include "app/preferences/preferences_window_controller.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolBar>

#include "app/preferences/general_options_view_controller.h"
#include "app/preferences/global_fonts_view_controller.h"
#include "app/preferences/image_settings_view_controller.h"
#include "app/preferences/maintenance_view_controller.h"
#include "app/preferences/snap_options_view_controller.h"

namespace quorvix {

namespace {

PreferencesWindowController *s_window = nullptr;

} // namespace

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
    setAttribute(Qt::WA_QuitOnClose, false);
    auto *toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("preferencesToolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar->setIconSize(QSize(32, 32));
    toolbar->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, toolbar);
    m_actions = new QActionGroup(this);
    m_actions->setExclusive(true);
    m_stack = new QStackedWidget(this);
    setCentralWidget(m_stack);

    addPane(new GeneralOptionsViewController);
    addPane(new SnapOptionsViewController);
    addPane(new GlobalFontsViewController);
    addPane(new QV2ImageSettingsViewController);
    addPane(new MaintenanceViewController);
    for (QAction *action : m_actions->actions())
        toolbar->addAction(action);

    for (const QKeySequence &keys : {QKeySequence(QKeySequence::Close), QKeySequence(Qt::Key_Escape)}) {
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
    setMinimumWidth(MinimumWidth);
    selectPane(m_panes.first()->paneIdentifier());
}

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
    if (next == m_current) {
        next->ensureViewLoaded();
        return;
    }
    PreferencesPane *previous = m_current;
    if (previous && isVisible()) {
        previous->commitEditing();
        previous->paneDidDisappear();
    }
    next->ensureViewLoaded();
    m_current = next;
    // The window takes the shown pane's own fixed size.
    m_stack->setCurrentWidget(next);
    m_stack->setFixedSize(next->size().expandedTo(QSize(MinimumWidth, 0)));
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
    const bool wasVisible = isVisible();
    show();
    raise();
    activateWindow();
    if (!wasVisible && m_current)
        m_current->paneWillAppear();
}

void PreferencesWindowController::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
}

void PreferencesWindowController::closeEvent(QCloseEvent *event) {
    if (m_current) {
        if (!m_current->commitEditing()) {
            event->ignore();
            return;
        }
        m_current->paneDidDisappear();
    }
    QMainWindow::closeEvent(event);
}

void showPreferences(const QString &paneIdentifier) {
    PreferencesWindowController::instance()->showPane(paneIdentifier);
}

} // namespace quorvix
