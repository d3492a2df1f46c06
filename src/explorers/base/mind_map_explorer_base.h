#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "window/shell/window_factories.h"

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
class MindMapExplorerBase : public QObject, public SidebarExplorer {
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

    // ---- the command chain ----
    bool respondsToAction(const QString &action) const override;
    bool validateUserInterfaceItem(UIValidator &item) override;
    void performAction(const QString &action, qint64 tag, QAction *sender) override;

protected:
    // Makes the view (the base: an empty widget).
    virtual QWidget *loadView();

private:
    int m_explorerMode;
    bool m_active = false;
    MindMapBrowserDelegate *m_browserDelegate = nullptr;
    QPointer<QWidget> m_view;
};

} // namespace quorvix
