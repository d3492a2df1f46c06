#pragma once

#include <QString>

#include <memory>

#include "window/kit/installed_service.h"

class QWidget;

namespace quorvix {

class MindMapProvider;

// What the explorers need of the application shell, which sits above them.
// The application installs its services at start-up; until then the shell's
// operations do nothing, and the file and template choices use the
// standard panels.
class ExplorerShellServices : public InstalledService<ExplorerShellServices> {
public:
    virtual ~ExplorerShellServices() = default;

    // Opens the map in a new assistant editor window, once an editor's edits of it are saved
    // (none opens while they cannot be).
    virtual void openInAssistantEditor(MindMapProvider *provider, const QString &storageId) {
        (void)provider;
        (void)storageId;
    }
    // Imports a file the user chooses into the local store (the shell's open panel).
    virtual void importLocalMindMap(QWidget *sender) { (void)sender; }
    // Opens the preferences at the store's export and import settings ("Maintenance").
    virtual void invokeImportMindMapStore(QWidget *sender) { (void)sender; }
    // Asks the user for a template of a new map: its file and title; false when cancelled.
    virtual bool pickMindMapTemplate(QString *templateFile, QString *title);
    // Asks for a PDF file to take bookmarks from; null when cancelled.
    virtual QString choosePdfFile(const QString &title, QWidget *parent);
};

} // namespace quorvix
