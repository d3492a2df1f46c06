/*
 * Answers the window commands for opening a map file, making a map from a template and showing the
 * current map in an assistant window. A command is matched by name, enabled by
 * validateUserInterfaceItem and run by performAction, which hands over to a public method that
 * checks its own needs again. File opening, whether from the chooser or the recent list, ends in
 * openFile, the one place that passes a path to the document controller. The document is held
 * weakly and may vanish; the window is a plain pointer and must outlive this object.
 */
#include "app/menus/shell_window_actions.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>

#include "app/menus/application_commands.h"
#include "app/qv1_editor_document.h"
#include "app/qvr_document_controller.h"
#include "app/shell_services.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_providers.h"
#include "store/mind_map_storage.h"
#include "window/shell/editor_window_controller.h"
#include "window/shell/new_map_from_template.h"

namespace quorvix {

namespace {

// The raw pointer carries no ownership; null means that file opening is unavailable.
MindMapProvider *filesProvider() {
    return MindMapProviders::instance().getProviderByType(ProviderType::Files).get();
}

} // namespace

ShellWindowActions::ShellWindowActions(EditorWindowController *window, QV1EditorDocument *document)
    : m_window(window), m_document(document) {}

// A new command has to be added here and in performAction, and needs a fitting condition in
// validateUserInterfaceItem.
bool ShellWindowActions::respondsToAction(const QString &action) const {
    return action == QLatin1String("openDocument") || action == QLatin1String("newDocumentFromTemplate") ||
           action == QLatin1String("openInAssistantEditor");
}

bool ShellWindowActions::validateUserInterfaceItem(UIValidator &item) {
    // Tested first in each result below, so a missing document is not dereferenced and a
    // terminated one disables the command.
    const bool live = m_document && !m_document->isTerminated();
    const QString &action = item.action();
    if (action == QLatin1String("newDocumentFromTemplate"))
        return live && newMapProvider();
    if (action == QLatin1String("openDocument"))
        return live && canOpenFiles();
    // Reached by openInAssistantEditor, the one command here that needs a map already shown.
    return live && m_document->currentStorage();
}

void ShellWindowActions::performAction(const QString &action, qint64, QAction *) {
    if (action == QLatin1String("openDocument"))
        openDocument();
    else if (action == QLatin1String("newDocumentFromTemplate"))
        newDocumentFromTemplate();
    else if (action == QLatin1String("openInAssistantEditor"))
        openInAssistantEditor();
}

// Null when there is neither a local store nor a document with a provider, which disables the
// template command.
MindMapProvider *ShellWindowActions::newMapProvider() const {
    if (const auto local = MindMapProviders::localProvider())
        return local.get();
    return m_document ? m_document->currentProvider() : nullptr;
}

bool ShellWindowActions::canOpenFiles() const {
    return filesProvider() != nullptr;
}

void ShellWindowActions::openDocument() {
    if (!m_document || !QvrDocumentController::sharedDocumentController())
        return;
    if (!filesProvider()) {
        m_window->presentError(QuorvixErrorWithDetails(0, text("open_file_unavailable_reason"), QString()));
        return;
    }
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    QString directory = defaults.stringForKey(QStringLiteral("import.default-directory"));
    // A remembered folder that was deleted since falls back to the Documents folder.
    if (directory.isEmpty() || !QFileInfo(directory).isDir())
        directory = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = ApplicationCommands::shared().chooseMapFileToOpen(m_window->window(), directory);
    if (path.isEmpty())
        return;
    // Saved before opening, so the folder is remembered even if the file fails to open:
    // "/maps/a/plan.x" stores "/maps/a".
    defaults.setString(QStringLiteral("import.default-directory"), QFileInfo(path).absolutePath());
    openFile(path);
}

void ShellWindowActions::fillRecentMenu(QMenu *menu) {
    menu->clear();
    QvrDocumentController *controller = QvrDocumentController::sharedDocumentController();
    const QStringList paths = controller ? controller->services().recentFiles() : QStringList();
    for (const QString &path : paths) {
        // The label is the bare file name, so the tooltip's full path tells files of equal name
        // apart. The lambda keeps this object's address, so the object must outlive the entries.
        QAction *action =
            menu->addAction(QFileInfo(path).fileName(), menu, [this, path] { openRecentFile(path); });
        action->setToolTip(path);
        // Set once while filling; the menu must be filled again to follow a change of the
        // document.
        action->setEnabled(m_document && !m_document->isTerminated());
    }
    if (paths.isEmpty())
        menu->addAction(text("menu_open_recent_empty"))->setEnabled(false);
}

void ShellWindowActions::openFile(const QString &path) {
    QvrDocumentController *controller = QvrDocumentController::sharedDocumentController();
    if (!m_document || !controller)
        return;
    QuorvixError error;
    // A failure without error details stays silent.
    if (!controller->openFileInEditor(m_document, path, &error) && !error.isNull())
        m_window->presentError(error);
}

void ShellWindowActions::openRecentFile(const QString &path) {
    openFile(path);
    QvrDocumentController *controller = QvrDocumentController::sharedDocumentController();
    // Checked after the attempt, so the failure is reported first. A file that exists but cannot
    // be opened stays in the list.
    if (controller && !QFileInfo(path).isFile())
        controller->services().forgetRecentFile(path);
}

void ShellWindowActions::newDocumentFromTemplate() {
    MindMapProvider *provider = newMapProvider();
    if (!m_document || !provider)
        return;
    const QString id = newMindMapFromTemplate(provider, m_document->currentStorage(), m_window);
    // An empty id means no map was made, and the document keeps its current one.
    if (!id.isEmpty())
        m_document->openStorage(provider, id, QVariant());
}

void ShellWindowActions::openInAssistantEditor() {
    QvrDocumentController *controller = QvrDocumentController::sharedDocumentController();
    MindMapStorage *storage = m_document ? m_document->currentStorage() : nullptr;
    if (controller && storage)
        controller->openInAssistantEditor(storage->provider(), storage->id());
}

} // namespace quorvix
