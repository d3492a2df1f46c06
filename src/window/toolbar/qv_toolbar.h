#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QToolBar>

#include "window/kit/action_router.h"
#include "window/kit/toolbar_item.h"

class QLineEdit;

namespace quorvix {

class EditorWindowController;
class SegmentedControl;

// The items of the editor window's toolbar, by identifier.
namespace EditorToolbarItemIdentifier {
inline const QString MindMaps = QStringLiteral("MindMaps");
inline const QString SearchMindMaps = QStringLiteral("Search MindMaps");
inline const QString AddMindMap = QStringLiteral("Add MindMap");
inline const QString SaveMindMap = QStringLiteral("Save MindMap");
inline const QString ExportCommands = QStringLiteral("Export Commands");
inline const QString NavigateMindMap = QStringLiteral("Navigate MindMap");
inline const QString UndoCommands = QStringLiteral("Undo commands");
inline const QString AddCommands = QStringLiteral("Add Commands");
inline const QString DeleteNode = QStringLiteral("Delete Node");
inline const QString ClipboardCommands = QStringLiteral("Clipboard Commands");
inline const QString RearrangeSubtree = QStringLiteral("Rearrange Subtree");
inline const QString Zoom = QStringLiteral("Zoom");
inline const QString AutoFocus = QStringLiteral("AutoFocus");
inline const QString Brainstorm = QStringLiteral("Brainstorm");
inline const QString CustomizeToolbar = QStringLiteral("Customize toolbar");
inline const QString DiagramLink = QStringLiteral("Diagram Link");
inline const QString Icon = QStringLiteral("Icon");
inline const QString InspectorTabBar = QStringLiteral("InspectorTabBar");
} // namespace EditorToolbarItemIdentifier

// An editor window's toolbar: it makes every item from its identifier (most
// of them segments of the kit, sending their commands to the window, the
// document or along the chain), shows icons with labels, keeps the user's
// configuration in the user defaults under its identifier and follows which
// of its items are in it (the zoom text, the inspector's tab bar and the
// search field go to the window). The desktop has no toolbar customisation of
// its own: runCustomizationPalette opens a small dialog of the allowed items.
class QvToolbar : public QToolBar, public ActionResponder {
    Q_OBJECT
public:
    QvToolbar(EditorWindowController *controller, const QString &identifier, QWidget *parent = nullptr);
    ~QvToolbar() override;

    const QString &identifier() const { return m_identifier; }
    EditorWindowController *editorController() const;

    // The factory; null for an identifier unknown here or not offered in this window.
    ToolbarItem *itemForItemIdentifier(const QString &identifier, bool willBeInsertedIntoToolbar);
    virtual QStringList toolbarDefaultItemIdentifiers() const = 0;
    virtual QStringList toolbarAllowedItemIdentifiers() const = 0;

    // The items as they stand, in order; a new configuration replaces them and is saved.
    QStringList itemIdentifiers() const;
    void setItemIdentifiers(const QStringList &identifiers);
    // The saved configuration, or the default one: unknown and repeated identifiers dropped.
    void loadConfiguration();
    QList<ToolbarItem *> items() const;
    ToolbarItem *itemWithIdentifier(const QString &identifier) const;

    void toolbarWillAddItem(ToolbarItem *item);
    void toolbarDidRemoveItem(ToolbarItem *item);
    ToolbarItem *searchItem() const { return m_searchItem; }
    ToolbarItem *zoomItem() const { return m_zoomItem; }
    ToolbarItem *inspectorTabBarItem() const { return m_inspectorTabBarItem; }
    void setSearchItem(ToolbarItem *item);
    void setZoomItem(ToolbarItem *item);
    void setInspectorTabBarItem(ToolbarItem *item);
    void setZoomFactorText(const QString &text);
    QLineEdit *searchBar() const;
    SegmentedControl *inspectorTabBar() const;

    // Enables the items' segments (every window update), while the toolbar shows or always.
    void validateVisibleItems();
    void validateItems();
    // The window closes: every segmented item lets go of its targets.
    void dropTargetReferences();
    // The customisation dialog of the allowed items.
    void runCustomizationPalette();

    // ---- ActionResponder: the toolbar's own command ----
    bool respondsToAction(const QString &action) const override;
    bool validateUserInterfaceItem(UIValidator &item) override;
    void performAction(const QString &action, qint64 tag, QAction *sender) override;

private:
    void insertItem(ToolbarItem *item);
    void removeAllItems();
    ToolbarItem *makeItem(const QString &identifier, bool willBeInserted);

    QPointer<EditorWindowController> m_editorController;
    QString m_identifier;
    QList<QPointer<ToolbarItem>> m_items;
    QList<QAction *> m_itemActions;
    QPointer<ToolbarItem> m_searchItem;
    QPointer<ToolbarItem> m_zoomItem;
    QPointer<ToolbarItem> m_inspectorTabBarItem;
};

// The toolbar editor windows create: the main window's or the assistant's
// identifier, default and allowed items.
class QvProToolbar : public QvToolbar {
    Q_OBJECT
public:
    static const QString MainToolbarIdentifier;      // "com.FenwrightLabs.QvrWindowController.Toolbar6"
    static const QString AssistantToolbarIdentifier; // "com.fenwrightlabs.AssistantEditorWindow.Toolbar6"

    explicit QvProToolbar(EditorWindowController *controller, QWidget *parent = nullptr);
    QStringList toolbarDefaultItemIdentifiers() const override;
    QStringList toolbarAllowedItemIdentifiers() const override;
};

} // namespace quorvix
