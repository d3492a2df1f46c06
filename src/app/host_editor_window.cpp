/*
 * Hosts the map canvas of one editor document in a main window. Menus, toolbar, dropped files and
 * close events lead to the document or the shared document controller, and the document's signals
 * come back through updateActions, which refreshes the menus and the empty canvas's hint. The
 * constructor builds the menus before its first updateActions, which uses the actions found there.
 * dispose() cuts the tie to the document and must run before the document's map is destroyed;
 * after it, requests to create or open a map do nothing. m_closingForDocument marks closes that
 * are already being handled, so that closeEvent lets them through.
 */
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
#include "app/menus/application_commands.h"
#include "app/menus/checkbox_menu_handler.h"
#include "app/menus/editor_main_menu.h"
#include "app/menus/main_menu_builder.h"
#include "app/menus/url_redirector.h"
#include "canvas/link_follower.h"
#include "app/qv1_editor_document.h"
#include "app/qvr_document_controller.h"
#include "app/shell_services.h"
#include "app/window_file_drops.h"
#include "canvas/local_file_confirmation.h"
#include "canvas/mind_map_viewer.h"
#include "canvas/mind_map_editor.h"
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

} // namespace

HostEditorWindow::HostEditorWindow(QV1EditorDocument *document)
    : m_document(document), m_canvas(new MindMapEditor) {
    m_canvas->setMindMap(document ? document->mindMap() : nullptr);
    installCanvasServices(m_canvas, document);
    // Links to the product's older site are answered by the help-link map first.
    if (LinkFollower *follower = m_canvas->linkFollower())
        follower->setUrlRedirector([](const QString &link) { return UrlRedirector::instance().handleOpenUrl(link); });
    // Closing only hides the window. Its deletion is left to dispose(), so the document can still
    // call it after a close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(document && document->isAssistantEditor() ? QStringLiteral("assistantEditorWindow")
                                                            : QStringLiteral("mainEditorWindow"));
    m_dialogs = std::make_unique<EditorMindMapDialogs>(this);
    setCentralWidget(m_canvas);
    buildMenus();
    connectEditorToMenus();
    buildStatusLine();
    resize(1100, 720);
    WindowFileDrops::install(this, [this](const QString &path) { openFile(path); });
    // Single-shot, so a message is cleared once. Starting the timer again while it runs restarts
    // it, which gives a newer message its full time.
    m_notificationTimer.setSingleShot(true);
    connect(&m_notificationTimer, &QTimer::timeout, this, [this] { m_notificationLabel->clear(); });
    // Moving the focus can change which commands apply, so the actions are validated again. This
    // connection is to the application, not the document, and therefore stays after dispose();
    // updateActions has to cope with a null document.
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

// The editing canvas's context menus copy the main menu's submenus, and its
// checkbox menu is the one the menu bar builds.
void HostEditorWindow::connectEditorToMenus() {
    // The submenu and checkbox hooks are set only when the canvas is an editing one; otherwise
    // nothing is connected.
    auto *editor = qobject_cast<MindMapEditor *>(m_canvas);
    if (!editor)
        return;
    editor->setSubmenuProvider([this](EditorSubmenu which, QWidget *parent) -> QMenu * {
        QString title;
        switch (which) {
        case EditorSubmenu::Edit: title = QStringLiteral("Edit"); break;
        case EditorSubmenu::Style: title = QStringLiteral("Style"); break;
        case EditorSubmenu::CollapseExpand: title = QStringLiteral("Collapse / Expand"); break;
        case EditorSubmenu::Zoom: title = QStringLiteral("Zoom"); break;
        }
        // The menu is looked up when a context menu asks for it, not when the hook is set. The
        // titles above are the keys of that lookup, so they have to match the main menu's own
        // titles.
        return m_mainMenu ? m_mainMenu->builder().copySubmenu(title, parent) : nullptr;
    });
    editor->setCheckboxMenuFiller([](QMenu *menu, MindMap *) { CheckboxMenuHandler::initCheckboxSetupMenu(menu); });
}

HostEditorWindow::~HostEditorWindow() {
    // The canvas is a child widget and is destroyed only later, by the base class. Taking the map
    // away first keeps it from touching a map during that teardown; after dispose() this merely
    // repeats the step.
    m_canvas->setMindMap(nullptr);
}

void HostEditorWindow::buildMenus() {
    // The whole menu bar, routed through the command chain (app/menus).
    m_mainMenu = new EditorMainMenu(menuBar(), this, m_document, m_canvas);
    // The same action objects serve the menu bar and the toolbar, so validating the menus also
    // enables or disables the toolbar's buttons.
    m_newAction = m_mainMenu->actionNamed(QStringLiteral("newDocument"));
    m_openAction = m_mainMenu->actionNamed(QStringLiteral("openDocument"));
    m_saveAction = m_mainMenu->actionNamed(QStringLiteral("saveDocument"));
    m_backAction = m_mainMenu->actionNamed(QStringLiteral("navigateBackward"));
    m_quitAction = m_mainMenu->actionNamed(QStringLiteral("terminate"));
    m_undoAction = m_mainMenu->actionNamed(QStringLiteral("undo"));
    m_redoAction = m_mainMenu->actionNamed(QStringLiteral("redo"));
    m_zoomInAction = m_mainMenu->actionNamed(QStringLiteral("zoomIn"));
    m_zoomOutAction = m_mainMenu->actionNamed(QStringLiteral("zoomOut"));
    m_zoomActualSizeAction = m_mainMenu->actionNamed(QStringLiteral("zoomActualSize"));
    m_zoomToFitAction = m_mainMenu->actionNamed(QStringLiteral("zoomContents"));
    m_recentMenu = menuBar()->findChild<QMenu *>(QStringLiteral("recentFilesMenu"));
    // Filled just before it opens, so the menu shows the files known at that moment and needs no
    // update when the list changes.
    if (m_recentMenu)
        connect(m_recentMenu, &QMenu::aboutToShow, this, &HostEditorWindow::fillRecentMenu);

    // The back button with the recent maps in its menu.
    QToolBar *toolbar = addToolBar(text("toolbar_navigation"));
    toolbar->setObjectName(QStringLiteral("navigationToolBar"));
    toolbar->setMovable(false);
    auto *back = new QToolButton(toolbar);
    back->setDefaultAction(m_backAction);
    // setDefaultAction copies the action's text to the button, so the label with the arrow has to
    // be set after it.
    back->setText(QStringLiteral("\u2190 ") + text("action_navigate_back"));
    back->setToolButtonStyle(Qt::ToolButtonTextOnly);
    if (m_document) {
        m_historyMenu = new HistoryMenu(m_document, back);
        back->setMenu(m_historyMenu);
        // A click on the button itself navigates back; only the arrow beside it opens the recent
        // maps.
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
    // The modes are taken as one unbroken range of tags, so a mode numbered outside it would not
    // arrive here. Locking is different: it acts on the map shown now. A tag that fits none of the
    // branches does nothing.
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
    // The line is read as HTML, so text from a feedback item has to be escaped before it is put
    // in, as showEditorNotification does.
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
    // The stretch factor of 1 gives the notification all the spare width, while the permanent
    // widgets stay at the right end.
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
    // Activating the window does not choose the widget that gets the keys, so the canvas is given
    // the focus explicitly.
    m_canvas->setFocus(Qt::OtherFocusReason);
}

void HostEditorWindow::closeWindow() {
    // Set before close(), because closeEvent runs inside that call and would otherwise treat this
    // as the user's close and start closing the document again.
    m_closingForDocument = true;
    close();
}

void HostEditorWindow::dispose() {
    // A second call does nothing, so the canvas is released and the deletion requested just once.
    if (m_disposed)
        return;
    m_disposed = true;
    // The map goes with the document right after this call.
    m_canvas->setMindMap(nullptr);
    // The history menu keeps its own pointer to the document, which clearing m_document does not
    // reach. Disabling the menu stops it from sending open requests there.
    if (m_historyMenu)
        m_historyMenu->setEnabled(false);
    // The signals have to be cut while m_document still names the sender, so this comes before the
    // pointer is cleared.
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    m_document = nullptr;
    m_closingForDocument = true;
    hide();
    // The object lives on until control returns to the event loop, so a call that came from one of
    // the window's own handlers can still finish.
    deleteLater();
}

void HostEditorWindow::setDocumentTitle(const QString &title) {
    // Qt shows an asterisk in place of "[*]" while the window is marked modified and nothing
    // otherwise. setDocumentEdited relies on this placeholder being in the title.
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
    // Made on the heap and shown with open(), so the caller goes on at once and the box deletes
    // itself when closed. The title's "[*]" is taken out, since windowTitle() returns it
    // unreplaced.
    auto *box = new QMessageBox(QMessageBox::Warning, windowTitle().remove(QStringLiteral("[*]")),
                                error.description.isEmpty() ? text("error_caption") : error.description,
                                QMessageBox::Ok, this);
    box->setInformativeText(error.failureReason);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("errorAlert"));
    box->open();
}

bool HostEditorWindow::confirmRevertToSaved() {
    QMessageBox box(QMessageBox::Warning, windowTitle(), text("revert_to_saved_document_title"),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setInformativeText(text("revert_to_saved_document_message"));
    // The caller needs the answer before it can go on, so this box blocks, unlike the one for
    // errors. Closing it or pressing Escape counts as Cancel.
    return box.exec() == QMessageBox::Ok;
}

MindMapDialogs *HostEditorWindow::mindMapDialogs() {
    // The window keeps ownership; the pointer is good only as long as the window exists.
    return m_dialogs.get();
}

bool HostEditorWindow::canAutoSave() const {
    return m_canvas->canAutoSave();
}

MindMapProvider *HostEditorWindow::newMapProvider() const {
    // New maps go to the local provider when there is one, whichever provider holds the current
    // map. The result does not keep the provider alive, so it is meant for immediate use.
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
    // An empty id is the sign that creation failed. The document then keeps the map it has,
    // because openStorage is not reached.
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
    // A remembered folder may have been removed or renamed since, so it is used only while it
    // still is a directory; otherwise the dialog starts in the user's documents folder.
    if (directory.isEmpty() || !QFileInfo(directory).isDir())
        directory = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = ApplicationCommands::shared().chooseMapFileToOpen(this, directory);
    if (path.isEmpty())
        return;
    // Remembered only after a file was chosen, so cancelling leaves the old folder. It is stored
    // before the file is opened, so it stays even when opening fails.
    defaults.setString(QStringLiteral("import.default-directory"), QFileInfo(path).absolutePath());
    openFile(path);
}

void HostEditorWindow::fillRecentMenu() {
    m_recentMenu->clear();
    QvrDocumentController *controller = QvrDocumentController::sharedDocumentController();
    const QStringList paths = controller ? controller->services().recentFiles() : QStringList();
    // Each action captures its own copy of the path, which remains usable after this local list is
    // gone. The menu shows just the file name, so the full path in the tooltip tells files of the
    // same name apart.
    for (const QString &path : paths) {
        QAction *action =
            m_recentMenu->addAction(QFileInfo(path).fileName(), this, [this, path] { openFile(path); });
        action->setToolTip(path);
        action->setEnabled(m_document && !m_document->isTerminated());
    }
    // A disabled entry stands in for an empty list, so the menu still has something to show.
    if (paths.isEmpty())
        m_recentMenu->addAction(text("menu_open_recent_empty"))->setEnabled(false);
}

void HostEditorWindow::openFile(const QString &path) {
    QvrDocumentController *controller = QvrDocumentController::sharedDocumentController();
    if (!m_document || !controller)
        return;
    QuorvixError error;
    // A failure with a null error is passed over in silence; an alert appears only when there is
    // an error to describe.
    if (!controller->openFileInEditor(m_document, path, &error) && !error.isNull())
        presentError(error);
}

void HostEditorWindow::updateActions() {
    // Validation comes first because the hint below reads the enabled states it sets. It also runs
    // without a document, so the menus are brought up to date after dispose().
    if (m_mainMenu)
        m_mainMenu->validateAll();
    if (!m_document)
        return;
    m_openAction->setToolTip(filesProvider() ? QString() : text("open_file_unavailable_reason"));
    // One usable way to get a map is enough for the normal hint; the other text appears when both
    // creating and opening are disabled.
    m_canvas->setEmptyHint(m_newAction->isEnabled() || m_openAction->isEnabled()
                               ? text("editor_no_mindmap_hint")
                               : text("editor_no_mindmap_hint_unavailable"));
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
    // A negative value means the extent is unknown: the range 0 to 0 makes Qt show a busy
    // indicator. The next value of zero or more sets the real range again.
    if (value < 0) {
        m_progressBar->setRange(0, 0);
        return;
    }
    m_progressBar->setRange(0, 1000);
    // Values up to 1 are fractions and larger ones percentages: 0.5 and 50 both give 500 of 1000.
    // Exactly 1 means finished, not one percent, and 250 becomes 2.5, which is limited to a full
    // bar.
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
    // The state serves as an index into the three colours, so state 0 takes the window's text
    // colour and any state above 2 shares the last one.
    const QString colour = QString::fromLatin1(colours[std::min<quint64>(item->state(), 2)]);
    QString line;
    if (!item->title().isEmpty())
        line = QStringLiteral("<b>%1</b> ").arg(item->title().toHtmlEscaped());
    // Escaping comes before the item's text is joined with the markup, so a "<" in a message is
    // shown as typed. Line breaks become spaces to keep the notification on one line.
    line += item->message().toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral(" "));
    m_notificationLabel->setText(QStringLiteral("<span style=\"color:%1\">%2</span>").arg(colour, line));
    // Shown for at least half a second: a duration of 0 gives 500 ms, and 3 gives 3000 ms.
    m_notificationTimer.start(int(std::max(duration, 0.5) * 1000));
}

// ---- closing -------------------------------------------------------------------

void HostEditorWindow::closeEvent(QCloseEvent *event) {
    // Either the document side has asked for this close or there is no document left, so nothing
    // remains to be told and the window may simply go.
    if (m_closingForDocument || !m_document) {
        event->accept();
        return;
    }
    // A local copy, because dispose() clears m_document and may run during the calls below.
    QV1EditorDocument *document = m_document;
    document->canCloseDocument();
    if (document->isAssistantEditor()) {
        // Set first, so that a close event arriving while the document closes takes the short way
        // out above instead of closing it a second time.
        m_closingForDocument = true;
        document->close();
    } else {
        // The controller saves every editor, remembers the map and quits.
        NotificationCenter::defaultCenter().postNotification(MainWindowWillCloseNotification, this);
    }
    event->accept();
}

} // namespace quorvix
