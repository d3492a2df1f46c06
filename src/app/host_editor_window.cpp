#include "app/host_editor_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "app/app_notifications.h"
#include "app/editor_mind_map_dialogs.h"
#include "app/history_menu.h"
#include "app/qv1_editor_document.h"
#include "app/qvr_document_controller.h"
#include "app/shell_services.h"
#include "canvas/mind_map_viewer.h"
#include "model/feedback_item.h"
#include "model/mind_map.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_providers.h"

namespace quorvix {

namespace {

QString text(const char *key) {
    return localizedString(QString::fromLatin1(key));
}

// Titles of commands that open a dialog end in an ellipsis.
QString dialogTitle(const char *key) {
    const QString title = text(key);
    return title.endsWith(QChar(0x2026)) ? title : title + QChar(0x2026);
}

} // namespace

HostEditorWindow::HostEditorWindow(QV1EditorDocument *document)
    : m_document(document), m_canvas(new MindMapViewer) {
    m_canvas->setMindMap(document ? document->mindMap() : nullptr);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(document && document->isAssistantEditor() ? QStringLiteral("assistantEditorWindow")
                                                            : QStringLiteral("mainEditorWindow"));
    m_dialogs = std::make_unique<EditorMindMapDialogs>(this);
    setCentralWidget(m_canvas);
    buildMenus();
    buildStatusLine();
    resize(1100, 720);
    m_notificationTimer.setSingleShot(true);
    connect(&m_notificationTimer, &QTimer::timeout, this, [this] { m_notificationLabel->clear(); });
    connect(qApp, &QApplication::focusChanged, this, &HostEditorWindow::updateActions);
    connect(m_canvas, &MindMapViewer::mapChanged, this, &HostEditorWindow::updateActions);
    connect(m_canvas, &MindMapViewer::userScaleChanged, this, &HostEditorWindow::updateActions);
    if (m_document) {
        connect(m_document, &QuorvixDocument::editedChanged, this, &HostEditorWindow::updateActions);
        connect(m_document, &QV1EditorDocument::mindMapSwitched, this, &HostEditorWindow::updateActions);
        // Queued: the step's name is set right after it is registered.
        connect(m_document, &EditorDocument::undoStateChanged, this, &HostEditorWindow::updateActions,
                Qt::QueuedConnection);
    }
    updateActions();
}

HostEditorWindow::~HostEditorWindow() {
    m_canvas->setMindMap(nullptr);
}

void HostEditorWindow::buildMenus() {
    QMenu *file = menuBar()->addMenu(text("menu_file"));
    m_newAction = file->addAction(text("action_new_mindmap"), this, &HostEditorWindow::newDocument);
    m_newAction->setShortcuts(QKeySequence::New);
    m_openAction = file->addAction(dialogTitle("action_open_mindmap"), this, &HostEditorWindow::openDocument);
    m_openAction->setShortcuts(QKeySequence::Open);
    m_recentMenu = file->addMenu(text("menu_open_recent"));
    m_recentMenu->setObjectName(QStringLiteral("recentFilesMenu"));
    connect(m_recentMenu, &QMenu::aboutToShow, this, &HostEditorWindow::fillRecentMenu);
    m_saveAction = file->addAction(text("action_save"), this, [this] {
        if (m_document)
            m_document->saveDocument();
    });
    m_saveAction->setShortcuts(QKeySequence::Save);
    file->addSeparator();
    m_backAction = file->addAction(text("action_navigate_back"), this, [this] {
        if (m_document)
            m_document->navigateBackward();
    });
    m_backAction->setShortcuts(QKeySequence::Back);
    file->addSeparator();
    m_closeAction = file->addAction(text("action_close_window"), this, &QWidget::close);
    m_closeAction->setShortcuts(QKeySequence::Close);
    m_quitAction = file->addAction(text("action_quit"), this, [] {
        if (QvrDocumentController *controller = QvrDocumentController::sharedDocumentController())
            controller->requestQuit();
    });
    m_quitAction->setShortcuts(QKeySequence::Quit);
    m_quitAction->setMenuRole(QAction::QuitRole);

    QMenu *edit = menuBar()->addMenu(text("menu_edit"));
    m_undoAction = edit->addAction(text("action_undo"), this, [this] {
        if (m_document)
            m_document->qmUndoManager().undo();
        updateActions();
    });
    m_undoAction->setShortcuts(QKeySequence::Undo);
    m_redoAction = edit->addAction(text("action_redo"), this, [this] {
        if (m_document)
            m_document->qmUndoManager().redo();
        updateActions();
    });
    m_redoAction->setShortcuts(QKeySequence::Redo);
    connect(edit, &QMenu::aboutToShow, this, &HostEditorWindow::updateActions);
    connect(file, &QMenu::aboutToShow, this, &HostEditorWindow::updateActions);

    // The canvas's zoom and centring commands, enabled as the canvas says.
    QMenu *view = menuBar()->addMenu(text("menu_view"));
    auto command = [this, view](const char *key, MindMapViewer::ViewCommand which, const QKeySequence &keys) {
        QAction *action = view->addAction(text(key), this, [this, which] {
            m_canvas->performCommand(which);
            updateActions();
        });
        action->setShortcut(keys);
        action->setData(int(which));
        return action;
    };
    m_zoomInAction = command("action_zoom_in", MindMapViewer::ViewCommand::ZoomIn, QKeySequence::ZoomIn);
    m_zoomOutAction = command("action_zoom_out", MindMapViewer::ViewCommand::ZoomOut, QKeySequence::ZoomOut);
    m_zoomActualSizeAction = command("action_zoom_actual_size", MindMapViewer::ViewCommand::ZoomActualSize,
                                     QKeySequence(Qt::CTRL | Qt::Key_0));
    m_zoomToFitAction = command("action_zoom_to_fit", MindMapViewer::ViewCommand::ZoomContents,
                                QKeySequence(Qt::CTRL | Qt::Key_9));
    m_centerMapAction = command("action_center_map", MindMapViewer::ViewCommand::ScrollMapToCenter,
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_0));
    connect(view, &QMenu::aboutToShow, this, &HostEditorWindow::updateActions);

    // Auto focus, ticked by the focusser's mode and the shared cross-link option.
    m_autoFocusMenu = view->addMenu(text("editor_menu_auto_focus"));
    m_autoFocusMenu->setObjectName(QStringLiteral("autoFocusMenu"));
    const char *autoFocusKeys[] = {"auto_focus_disabled",          "auto_focus_selection",
                                   "auto_focus_selection_plus_children", "auto_focus_selected_branch",
                                   "auto_focus_lock_selected_branch", "auto_focus_include_cross_linked_topics"};
    for (int tag = 0; tag < 6; ++tag) {
        if (tag == 5)
            m_autoFocusMenu->addSeparator();
        QAction *action =
            m_autoFocusMenu->addAction(text(autoFocusKeys[tag]), this, [this, tag] { performAutoFocusCommand(tag); });
        action->setCheckable(true);
        action->setData(tag);
    }
    connect(m_autoFocusMenu, &QMenu::aboutToShow, this, [this] {
        AutoFocusser *focusser = m_canvas->autoFocusser();
        for (QAction *action : m_autoFocusMenu->actions()) {
            if (action->isSeparator())
                continue;
            const int tag = action->data().toInt();
            action->setEnabled(m_canvas->enabled());
            action->setChecked(tag == 5 ? AutoFocusser::includeCrossLinkedNodes()
                                        : focusser && focusser->autoFocusMode() == tag);
        }
    });

    // The back button with the recent maps in its menu.
    QToolBar *toolbar = addToolBar(text("toolbar_navigation"));
    toolbar->setObjectName(QStringLiteral("navigationToolBar"));
    toolbar->setMovable(false);
    auto *back = new QToolButton(toolbar);
    back->setDefaultAction(m_backAction);
    back->setText(QStringLiteral("\u2190 ") + text("action_navigate_back"));
    back->setToolButtonStyle(Qt::ToolButtonTextOnly);
    if (m_document) {
        m_historyMenu = new HistoryMenu(m_document, back);
        back->setMenu(m_historyMenu);
        back->setPopupMode(QToolButton::MenuButtonPopup);
    }
    toolbar->addWidget(back);
    toolbar->addAction(m_newAction);
    toolbar->addAction(m_openAction);
}

void HostEditorWindow::performAutoFocusCommand(int tag) {
    AutoFocusser *focusser = m_canvas->autoFocusser();
    if (!focusser || !m_canvas->enabled())
        return;
    if (tag >= AutoFocusOff && tag <= AutoFocusBranch)
        focusser->setAutoFocusMode(tag);
    else if (tag == AutoFocusLocked)
        focusser->lockFocus(m_canvas->mindMap());
    else if (tag == 5)
        focusser->setIncludeCrossLinkedNodes(!AutoFocusser::includeCrossLinkedNodes());
}

void HostEditorWindow::buildStatusLine() {
    m_notificationLabel = new QLabel;
    m_notificationLabel->setObjectName(QStringLiteral("notificationLine"));
    m_notificationLabel->setTextFormat(Qt::RichText);
    m_progressLabel = new QLabel;
    m_progressBar = new QProgressBar;
    m_progressBar->setMaximumWidth(160);
    m_progressBar->setTextVisible(false);
    m_progressLabel->hide();
    m_progressBar->hide();
    m_readOnlyLabel = new QLabel(QStringLiteral("\U0001F512 ") + text("editor_read_only_lock"));
    m_readOnlyLabel->setObjectName(QStringLiteral("readOnlyLock"));
    m_readOnlyLabel->setToolTip(text("editor_read_only_lock_tooltip"));
    m_readOnlyLabel->hide();
    statusBar()->addWidget(m_notificationLabel, 1);
    statusBar()->addPermanentWidget(m_progressLabel);
    statusBar()->addPermanentWidget(m_progressBar);
    statusBar()->addPermanentWidget(m_readOnlyLabel);
}

// ---- EditorWindowHost ----------------------------------------------------------

void HostEditorWindow::showWindow() {
    show();
    raise();
    activateWindow();
    m_canvas->setFocus(Qt::OtherFocusReason);
}

void HostEditorWindow::closeWindow() {
    m_closingForDocument = true;
    close();
}

void HostEditorWindow::dispose() {
    if (m_disposed)
        return;
    m_disposed = true;
    // The map goes with the document right after this call.
    m_canvas->setMindMap(nullptr);
    if (m_historyMenu)
        m_historyMenu->setEnabled(false);
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    m_document = nullptr;
    m_closingForDocument = true;
    hide();
    deleteLater();
}

void HostEditorWindow::setDocumentTitle(const QString &title) {
    setWindowTitle(title + QStringLiteral("[*]"));
}

void HostEditorWindow::setDocumentEdited(bool edited) {
    setWindowModified(edited);
    updateActions();
}

void HostEditorWindow::setForcedReadOnly(bool readOnly) {
    // The lock badge shows exactly while another editor writes the map.
    m_canvas->setReadOnly(readOnly);
    m_canvas->setIsForcedLocked(readOnly);
    m_readOnlyLabel->setVisible(readOnly);
}

void HostEditorWindow::setIsRecyclerMap(bool inRecycler) {
    m_canvas->setIsRecyclerMap(inRecycler);
}

void HostEditorWindow::presentError(const QuorvixError &error) {
    auto *box = new QMessageBox(QMessageBox::Warning, windowTitle().remove(QStringLiteral("[*]")),
                                error.description.isEmpty() ? text("error_caption") : error.description,
                                QMessageBox::Ok, this);
    box->setInformativeText(error.failureReason);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("errorAlert"));
    box->open();
}

bool HostEditorWindow::confirmRevertToSaved() {
    QMessageBox box(QMessageBox::Warning, windowTitle(), text("action_revert_to_saved_document"),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setInformativeText(text("revert_to_saved_document_message"));
    return box.exec() == QMessageBox::Ok;
}

MindMapDialogs *HostEditorWindow::mindMapDialogs() {
    return m_dialogs.get();
}

bool HostEditorWindow::canAutoSave() const {
    return m_canvas->canAutoSave();
}

MindMapProvider *HostEditorWindow::newMapProvider() const {
    if (const auto local = MindMapProviders::localProvider())
        return local.get();
    return m_document ? m_document->currentProvider() : nullptr;
}

MindMapProvider *HostEditorWindow::filesProvider() const {
    return MindMapProviders::instance().getProviderByType(ProviderType::Files).get();
}

void HostEditorWindow::newDocument() {
    MindMapProvider *provider = newMapProvider();
    if (!m_document || !provider)
        return;
    const QString id = provider->createNewMindMapWithReference(m_document->currentStorage(), QString(),
                                                               text("action_new_mindmap"));
    if (id.isEmpty()) {
        presentError(localizedError(NewMindMapFailedError, "new_mindmap_failed_error"));
        return;
    }
    m_document->openStorage(provider, id, QVariant());
}

void HostEditorWindow::openDocument() {
    QvrDocumentController *controller = QvrDocumentController::sharedDocumentController();
    MindMapProvider *provider = filesProvider();
    if (!m_document || !controller || !provider)
        return;
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    QString directory = defaults.stringForKey(QStringLiteral("import.default-directory"));
    if (directory.isEmpty() || !QFileInfo(directory).isDir())
        directory = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path =
        QFileDialog::getOpenFileName(this, text("action_open_mindmap"), directory,
                                     text("open_panel_map_filter") + QStringLiteral(" (*.qvrx)"));
    if (path.isEmpty())
        return;
    defaults.setString(QStringLiteral("import.default-directory"), QFileInfo(path).absolutePath());
    openFile(path);
}

void HostEditorWindow::fillRecentMenu() {
    m_recentMenu->clear();
    QvrDocumentController *controller = QvrDocumentController::sharedDocumentController();
    const QStringList paths = controller ? controller->services().recentFiles() : QStringList();
    for (const QString &path : paths) {
        QAction *action =
            m_recentMenu->addAction(QFileInfo(path).fileName(), this, [this, path] { openFile(path); });
        action->setToolTip(path);
        action->setEnabled(m_document && !m_document->isTerminated());
    }
    if (paths.isEmpty())
        m_recentMenu->addAction(text("menu_open_recent_empty"))->setEnabled(false);
}

void HostEditorWindow::openFile(const QString &path) {
    QvrDocumentController *controller = QvrDocumentController::sharedDocumentController();
    MindMapProvider *provider = filesProvider();
    if (!m_document || !controller || !provider)
        return;
    QuorvixError error;
    const QString id = controller->services().openFileWithFilesProvider(path, &error);
    if (id.isEmpty()) {
        presentError(error);
        return;
    }
    m_document->openStorage(provider, id, QVariant());
}

void HostEditorWindow::updateActions() {
    if (!m_document) {
        for (QAction *action :
             {m_newAction, m_openAction, m_saveAction, m_backAction, m_undoAction, m_redoAction,
              m_zoomInAction, m_zoomOutAction, m_zoomActualSizeAction, m_zoomToFitAction, m_centerMapAction})
            action->setEnabled(false);
        return;
    }
    const bool wound = m_document->isTerminated();
    m_newAction->setEnabled(!wound && newMapProvider());
    m_openAction->setEnabled(!wound && filesProvider());
    m_openAction->setToolTip(filesProvider() ? QString() : text("open_file_unavailable_reason"));
    m_canvas->setEmptyHint(m_newAction->isEnabled() || m_openAction->isEnabled()
                               ? text("editor_no_mindmap_hint")
                               : text("editor_no_mindmap_hint_unavailable"));
    m_saveAction->setEnabled(!wound && m_document->currentStorage() && m_document->isDocumentEdited());
    m_backAction->setEnabled(!wound && m_document->canNavigateBackward());
    for (QAction *action :
         {m_zoomInAction, m_zoomOutAction, m_zoomActualSizeAction, m_zoomToFitAction, m_centerMapAction})
        action->setEnabled(!wound &&
                           m_canvas->validateCommand(MindMapViewer::ViewCommand(action->data().toInt())));
    QmUndoManager &undo = m_document->qmUndoManager();
    m_undoAction->setEnabled(!wound && undo.canUndo());
    m_redoAction->setEnabled(!wound && undo.canRedo());
    m_undoAction->setText(undo.canUndo() && !undo.undoActionName().isEmpty()
                              ? text("action_undo") + QLatin1Char(' ') + undo.undoActionName()
                              : text("action_undo"));
    m_redoAction->setText(undo.canRedo() && !undo.redoActionName().isEmpty()
                              ? text("action_redo") + QLatin1Char(' ') + undo.redoActionName()
                              : text("action_redo"));
}

// ---- notifications and progress ------------------------------------------------

void HostEditorWindow::startProgress(double value, const QString &title) {
    m_progressLabel->setText(title);
    m_progressLabel->show();
    m_progressBar->show();
    progress(value, title);
}

void HostEditorWindow::progress(double value, const QString &title) {
    m_progressLabel->setText(title);
    if (value < 0) {
        m_progressBar->setRange(0, 0);
        return;
    }
    m_progressBar->setRange(0, 1000);
    const double fraction = value > 1.0 ? value / 100.0 : value;
    m_progressBar->setValue(int(std::clamp(fraction, 0.0, 1.0) * 1000));
}

void HostEditorWindow::endProgress() {
    m_progressLabel->hide();
    m_progressBar->hide();
}

void HostEditorWindow::showEditorNotification(const std::shared_ptr<FeedbackItem> &item, double duration) {
    if (!item)
        return;
    static const char *colours[] = {"palette(window-text)", "#b35c00", "#c0262d"};
    const QString colour = QString::fromLatin1(colours[std::min<quint64>(item->state(), 2)]);
    QString line;
    if (!item->title().isEmpty())
        line = QStringLiteral("<b>%1</b> ").arg(item->title().toHtmlEscaped());
    line += item->message().toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral(" "));
    m_notificationLabel->setText(QStringLiteral("<span style=\"color:%1\">%2</span>").arg(colour, line));
    m_notificationTimer.start(int(std::max(duration, 0.5) * 1000));
}

// ---- closing -------------------------------------------------------------------

void HostEditorWindow::closeEvent(QCloseEvent *event) {
    if (m_closingForDocument || !m_document) {
        event->accept();
        return;
    }
    QV1EditorDocument *document = m_document;
    document->canCloseDocument();
    if (document->isAssistantEditor()) {
        m_closingForDocument = true;
        document->close();
    } else {
        // The controller saves every editor, remembers the map and quits.
        NotificationCenter::defaultCenter().postNotification(MainWindowWillCloseNotification, this);
    }
    event->accept();
}

} // namespace quorvix
