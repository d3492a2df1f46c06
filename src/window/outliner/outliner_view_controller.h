#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>

#include <functional>

#include "model/mind_map_listeners.h"
#include "window/kit/action_router.h"
#include "window/kit/segmented_control.h"
#include "window/kit/toolbar_background.h"
#include "window/outliner/outline_view_adapter.h"
#include "window/shell/inspector_panel.h"

namespace quorvix {

class EditorWindowDocument;
class MindMapEditor;

// The Outline tab of the inspector: the map as an editable outline or as a
// check, to-do, done or date list. It owns the mode control, the context menu
// with its shortcuts, the editing commands and their validation, and it is the
// map's hierarchy listener. The list itself is driven by OutlineViewAdapter.
// While the list has the keyboard focus, the window's commands reach the panel
// first (see focusedResponder).
class OutlinerViewController : public QObject,
                               public InspectorPanel,
                               public HierarchyListener,
                               public ActionResponder {
    Q_OBJECT
public:
    static const QString ModeKey;          // "Editor.Outliner.Mode"
    static const QString AssistantModeKey; // "AssistantEditor.Outliner.Mode"

    // `document` answers the window's editor document, whose focus-gated undo the panel uses.
    OutlinerViewController(MindMapEditor *editor, std::function<EditorWindowDocument *()> document,
                           bool isAssistantEditor);
    ~OutlinerViewController() override;

    OutlineViewAdapter *adapter() const { return m_adapter; }
    OutlineListView *outlineView() const { return m_outlineView; }
    SegmentedControl *modeSegments() const { return m_modeSegments; }
    QMenu *contextMenu() const { return m_contextMenu; }
    ToolbarBackground *toolbar() const { return m_toolbar; }

    // The mode as stored: values outside 0 to 4 read as the hierarchy.
    static OutlineMode storedMode(bool isAssistantEditor);
    void outlineModeSegmentsChanged();
    MindMapNode *selectedNode() const;

    // ---- InspectorPanel ----
    QWidget *view() override { return m_view; }
    void setHidden(bool hidden) override { m_adapter->setHidden(hidden); }
    void setReadOnly(bool readOnly) override { m_adapter->setReadOnly(readOnly); }
    void setEnabled(bool enabled) override { m_adapter->setEnabled(enabled); }
    void windowWillClose() override;
    QWidget *firstResponder() override;
    ActionResponder *focusedResponder() override;
    bool isHidden() const { return m_adapter->isHidden(); }
    bool isReadOnly() const { return m_adapter->isReadOnly(); }
    bool isEnabled() const { return m_adapter->isEnabled(); }

    // ---- HierarchyListener ----
    void hierarchyChanged() override;
    bool isFocused() const override;
    void beforeChangingSelection(MindMapElement *element) override;
    void afterChangingSelection(MindMapElement *element) override;
    void dropSelection() override;

    // ---- commands ----
    bool respondsToAction(const QString &action) const override;
    bool validateUserInterfaceItem(UIValidator &item) override;
    void performAction(const QString &action, qint64 tag, QAction *sender) override;
    // The actions of the context menu (also the list's shortcuts), by command name.
    QAction *menuAction(const QString &action) const;

    void addNode(const QString &action);
    void delayedStartEdit();
    void forwardTopicCommand(const QString &action);
    void collapseCommand(const QString &action);
    void moveUp();
    void moveDown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildContextMenu();
    void showContextMenu(const QPoint &position);
    void validateContextMenu();

    MindMapEditor *m_editor;
    std::function<EditorWindowDocument *()> m_document;
    bool m_isAssistantEditor;
    OutlineViewAdapter *m_adapter;
    QPointer<QWidget> m_view;
    QPointer<OutlineListView> m_outlineView;
    QPointer<ToolbarBackground> m_toolbar;
    QPointer<SegmentedControl> m_modeSegments;
    QPointer<QMenu> m_contextMenu;
};

} // namespace quorvix
