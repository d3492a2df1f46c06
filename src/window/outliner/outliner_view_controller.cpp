/*
 * Builds the outliner panel, a strip with a mode control above the outline list, and turns the
 * user's commands into calls on the map. The list's rows and selection belong to the adapter, and
 * commands act on the first selected row's topic, looked up anew each time. A menu entry, its
 * shortcut or a Delete key is first checked by validateUserInterfaceItem and then run by
 * performAction, which hands it to the map, the document or the adapter. In the other direction
 * the map reports changes of hierarchy and selection, and the adapter brings the rows up to date.
 * Adding a topic spans two turns of the event loop: the row must exist before its text can be
 * edited.
 */
#include "window/outliner/outliner_view_controller.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "canvas/mind_map_editor.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "platform/string_table.h"
#include "platform/undo_manager.h"
#include "platform/user_defaults.h"
#include "window/kit/editing_pane.h"
#include "window/kit/key_modifiers.h"
#include "window/kit/menu_validation.h"
#include "window/kit/segmented_control.h"
#include "window/kit/toolbar_background.h"
#include "window/kit/toolbar_panel.h"
#include "window/kit/view_layout_helpers.h"
#include "window/kit/window_images.h"
#include "window/shell/editor_window_document.h"

namespace quorvix {

// The two kinds of editor store their modes under separate keys, so changing the outline in one
// leaves the other's stored mode alone.
const QString OutlinerViewController::ModeKey = QStringLiteral("Editor.Outliner.Mode");
const QString OutlinerViewController::AssistantModeKey = QStringLiteral("AssistantEditor.Outliner.Mode");

namespace {

// The action names this panel answers to. A name listed here also needs a rule in
// validateUserInterfaceItem, which refuses what it does not know, and a branch in performAction,
// which ignores what it does not know.
const QStringList &panelActions() {
    static const QStringList actions = {
        QStringLiteral("undo"),
        QStringLiteral("redo"),
        QStringLiteral("addChildNode"),
        QStringLiteral("addSiblingNode"),
        QStringLiteral("insertSiblingNode"),
        QStringLiteral("delete"),
        QStringLiteral("deleteAlt"),
        QStringLiteral("deleteForward"),
        QStringLiteral("deleteBackward"),
        QStringLiteral("cut"),
        QStringLiteral("copy"),
        QStringLiteral("paste"),
        QStringLiteral("collapse"),
        QStringLiteral("collapseChildren"),
        QStringLiteral("fullCollapse"),
        QStringLiteral("expand"),
        QStringLiteral("expandChildren"),
        QStringLiteral("fullExpand"),
        QStringLiteral("editProperties"),
        QStringLiteral("showDatePickerPanel"),
        QStringLiteral("moveUp"),
        QStringLiteral("moveDown"),
        QStringLiteral("orderUpSelectedNode"),
        QStringLiteral("orderDownSelectedNode"),
    };
    return actions;
}

// Central themes have no parent, so they are compared with the map's list of themes instead: with
// three of them, the one at index 2 is the last. A topic without parent or map counts as last,
// which keeps it from being moved down.
bool isLastSibling(MindMapNode *node) {
    if (MindMapNode *parent = node->parent())
        return node->indexInParent() == parent->childCount() - 1;
    MindMap *map = node->mindMap();
    return !map || node->indexInParent() == map->centralThemes().size() - 1;
}

// The mode control's pictures: a small outline, checkboxes and a calendar.
const char *modeImage(int mode) {
    // Indexed by the OutlineMode value, so the order must follow the enum. The index is not
    // checked: callers pass 0 to 4.
    static const char *images[] = {"outline_hierarchy", "outline_check_list", "outline_todo_list",
                                   "outline_done_list", "outline_date_list"};
    return images[mode];
}

} // namespace

// The stored mode reaches the adapter before the list does, so the list is attached to an adapter
// that already has its final mode.
OutlinerViewController::OutlinerViewController(MindMapEditor *editor,
                                               std::function<EditorWindowDocument *()> document,
                                               bool isAssistantEditor)
    : m_editor(editor), m_document(std::move(document)), m_isAssistantEditor(isAssistantEditor),
      m_adapter(new OutlineViewAdapter(editor, this)) {
    m_adapter->setDarkMode(isApplicationPaletteDark());

    // The strip with the mode control, the outline below it.
    const ToolbarPanel panel =
        makeToolbarPanel(QStringLiteral("outlinerView"), QStringLiteral("outlinerToolbar"));
    m_view = panel.view;
    QVBoxLayout *layout = panel.layout;
    m_toolbar = panel.toolbar;
    // With the margins of 5 above and below, a height of 33 leaves 23 for the mode control.
    m_toolbar->setFixedHeight(33);
    auto *strip = new QHBoxLayout(m_toolbar);
    strip->setContentsMargins(10, 5, 10, 5);
    m_modeSegments = new SegmentedControl(m_toolbar);
    m_modeSegments->setObjectName(QStringLiteral("outlineModeSegments"));
    m_modeSegments->setTrackingMode(SegmentedControl::TrackingSelectOne);
    // A segment's index is the OutlineMode value itself: it is cast to the enum, written to the
    // defaults and used to pick the picture and tool tip. Reordering the segments would change the
    // meaning of modes already stored.
    m_modeSegments->setSegmentCount(5);
    static const char *toolTips[] = {"outline_options_hierarchy_outline", "outline_options_check_list",
                                     "outline_options_todo_list", "outline_options_done_list",
                                     "outline_options_date_list"};
    for (int i = 0; i < 5; ++i) {
        m_modeSegments->setImage(i, windowImage(QString::fromLatin1(modeImage(i))));
        m_modeSegments->setToolTip(i, text(toolTips[i]));
    }
    m_modeSegments->sizeToFit();
    // Equal stretches on both sides keep the control in the middle of the strip.
    strip->addStretch(1);
    strip->addWidget(m_modeSegments);
    strip->addStretch(1);

    m_outlineView = new OutlineListView(m_view);
    if (hasRtlLayout(m_view))
        m_outlineView->setLayoutDirection(Qt::RightToLeft);
    // The filter sees the list's key presses before the list does, which is how eventFilter takes
    // over Delete and Backspace.
    m_outlineView->installEventFilter(this);
    layout->addWidget(m_outlineView, 1);
    buildContextMenu();

    const OutlineMode mode = storedMode(isAssistantEditor);
    m_adapter->setOutlineMode(mode);
    m_modeSegments->setSelectedSegment(int(mode));
    // Connected only after the stored segment was selected, so restoring the mode cannot run the
    // handler and write the preference back.
    connect(m_modeSegments, &SegmentedControl::clicked, this, [this] { outlineModeSegmentsChanged(); });
    m_adapter->setOutlineView(m_outlineView);
}

// The adapter is a child of this object and goes only after this body has run, so it is told here
// to let go of the list. The list may outlive this object and must not keep it as a filter.
OutlinerViewController::~OutlinerViewController() {
    if (m_outlineView)
        m_outlineView->removeEventFilter(this);
    m_adapter->setOutlineView(nullptr);
}

OutlineMode OutlinerViewController::storedMode(bool isAssistantEditor) {
    // The cast to unsigned lets one comparison reject values on both sides of the range: a stored
    // -1 becomes a huge number, is greater than 4 and gives the hierarchy, just as a stored 7
    // does.
    const quint64 stored = quint64(
        UserDefaults::standardUserDefaults().integerForKey(isAssistantEditor ? AssistantModeKey : ModeKey));
    return stored > 4 ? OutlineModeHierarchy : OutlineMode(stored);
}

void OutlinerViewController::outlineModeSegmentsChanged() {
    // Without a control the segment counts as -1, and the range check below then leaves both the
    // mode and the stored preference as they were.
    const int segment = m_modeSegments ? m_modeSegments->selectedSegment() : -1;
    if (segment < 0 || segment > 4)
        return;
    m_adapter->setOutlineMode(OutlineMode(segment));
    UserDefaults::standardUserDefaults().setInteger(m_isAssistantEditor ? AssistantModeKey : ModeKey,
                                                    segment);
}

// Null when there is no list, no selection model or no selected row, so callers must check the
// result. It reads the list's selection, not the map's, and the two can differ until they are
// synchronised.
MindMapNode *OutlinerViewController::selectedNode() const {
    if (!m_outlineView || !m_outlineView->selectionModel())
        return nullptr;
    const QModelIndexList rows = m_outlineView->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : m_adapter->nodeAtIndex(rows.first());
}

void OutlinerViewController::windowWillClose() {
    // The order matters: the edit ends while its row still exists, then the list is hidden, and
    // since a hidden list keeps its rows, they are released explicitly.
    m_adapter->cancelEditing();
    m_adapter->setHidden(true);
    m_adapter->releaseHiddenRows();
}

QWidget *OutlinerViewController::firstResponder() {
    return m_outlineView;
}

ActionResponder *OutlinerViewController::focusedResponder() {
    return isFocused() ? this : nullptr;
}

// ---- the map's calls ----

void OutlinerViewController::hierarchyChanged() {
    MindMap *map = m_editor ? m_editor->mindMap() : nullptr;
    const bool enabled = map && map->enabled();
    // A change of the enabled state goes through setEnabled in place of a refresh. That is also
    // the way back after dropSelection: the adapter was disabled with its rows kept, and enabling
    // it again lets those rows take the new topics.
    if (m_adapter->isEnabled() != enabled)
        m_adapter->setEnabled(enabled);
    else
        m_adapter->refreshOutline();
    // The list caches a column width that leaves room for the deepest row's number, so it has to
    // hear of hierarchy changes that may alter the numbering.
    if (m_outlineView)
        m_outlineView->numberingMayHaveChanged();
}

bool OutlinerViewController::isFocused() const {
    return m_outlineView && m_outlineView->hasFocus();
}

void OutlinerViewController::beforeChangingSelection(MindMapElement *) {
    // An edit in progress belongs to the row selected so far, so it ends before the selection
    // moves on.
    m_adapter->cancelEditing();
}

void OutlinerViewController::afterChangingSelection(MindMapElement *) {
    m_adapter->autoSyncSelectedElement();
}

void OutlinerViewController::dropSelection() {
    // The map clears its topics, most often to put equal ones back (an undo): the rows wait for them.
    m_adapter->disableKeepingRows();
}

// ---- context menu ----

void OutlinerViewController::buildContextMenu() {
    m_contextMenu = new QMenu(m_outlineView);
    m_contextMenu->setObjectName(QStringLiteral("outlinerContextMenu"));
    // Combined once here because several shortcuts below need both modifiers.
    const Qt::KeyboardModifiers commandControl = CommandKeyModifier | ControlKeyModifier;
    struct Item {
        const char *title;
        const char *action;
        QKeySequence key;
    };
    // The order here is the order in the menu. A null title stands for a separator, and an empty
    // key sequence for an entry without a shortcut.
    const Item items[] = {
        {"node_editor_add_child_topic", "addChildNode", QKeySequence(CommandKeyModifier | Qt::Key_Return)},
        {"action_add_sibling_topic", "addSiblingNode", QKeySequence(commandControl | Qt::Key_Return)},
        {"insert_sibling_topic", "insertSiblingNode", QKeySequence()},
        {nullptr, nullptr, QKeySequence()},
        {"topic_menu_cut", "cut", QKeySequence()},
        {"action_copy", "copy", QKeySequence()},
        {"action_paste", "paste", QKeySequence()},
        {"action_delete", "delete", QKeySequence()},
        {nullptr, nullptr, QKeySequence()},
        {"action_move_up", "moveUp", QKeySequence(ControlKeyModifier | Qt::Key_Up)},
        {"action_move_down", "moveDown", QKeySequence(ControlKeyModifier | Qt::Key_Down)},
        {"action_order_up_in_hierarchy", "orderUpSelectedNode", QKeySequence(commandControl | Qt::Key_Left)},
        {"action_order_down_in_hierarchy", "orderDownSelectedNode",
         QKeySequence(commandControl | Qt::Key_Right)},
        {nullptr, nullptr, QKeySequence()},
        {"action_set_date", "showDatePickerPanel", QKeySequence()},
        {"node_properties_dialog_title", "editProperties", QKeySequence()},
    };
    for (const Item &item : items) {
        if (!item.title) {
            m_contextMenu->addSeparator();
            continue;
        }
        QAction *action = m_contextMenu->addAction(text(item.title));
        const QString name = QString::fromLatin1(item.action);
        action->setObjectName(name);
        // menuAction and validateContextMenu find entries by this property, so it must hold the
        // same name that performAction understands.
        action->setProperty("actionName", name);
        if (!item.key.isEmpty()) {
            action->setShortcut(item.key);
            // Limits the shortcut to the list and its child widgets, so the same keys stay free
            // for other parts of the window.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            // The list carries the shortcut, so that it works while the list has the focus.
            m_outlineView->addAction(action);
        }
        // The command is validated again when it fires, since a shortcut can trigger it without
        // the menu having been opened and its entries brought up to date. The name is captured by
        // value because the item table is gone by then.
        connect(action, &QAction::triggered, this, [this, name] {
            UIValidator item(name);
            if (validateUserInterfaceItem(item))
                performAction(name, 0, nullptr);
        });
    }
    m_outlineView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_outlineView, &QWidget::customContextMenuRequested, this,
            &OutlinerViewController::showContextMenu);
}

QAction *OutlinerViewController::menuAction(const QString &action) const {
    if (!m_contextMenu)
        return nullptr;
    for (QAction *item : m_contextMenu->actions())
        if (item->property("actionName").toString() == action)
            return item;
    return nullptr;
}

void OutlinerViewController::validateContextMenu() {
    validateNamedMenuItems(m_contextMenu, "actionName",
                           [this](UIValidator &validator) { return validateUserInterfaceItem(validator); });
}

void OutlinerViewController::showContextMenu(const QPoint &position) {
    if (!m_outlineView || !m_contextMenu)
        return;
    // The clicked row becomes the selected one, as in any list.
    const QModelIndex row = m_outlineView->indexAt(position);
    // A click below the last row gives an invalid index and leaves the selection as it was, so the
    // menu then acts on the topic selected before.
    if (row.isValid())
        m_outlineView->setCurrentIndex(row);
    // The focus must come before the validation: validateUserInterfaceItem refuses everything
    // while the list lacks the focus, and the whole menu would show as disabled.
    m_outlineView->setFocus(Qt::MouseFocusReason);
    validateContextMenu();
    // A scroll area reports the position in its viewport's coordinates, so the viewport does the
    // mapping, not the list.
    m_contextMenu->popup(m_outlineView->viewport()->mapToGlobal(position));
}

// ---- commands ----

bool OutlinerViewController::respondsToAction(const QString &action) const {
    return panelActions().contains(action);
}

// The tests run from the least demanding commands to the most demanding, and each early return
// settles one group, so the order of the groups is part of the rules. Undo and redo need no
// selected topic, copying also works read-only, and deleting works in the flat lists too.
bool OutlinerViewController::validateUserInterfaceItem(UIValidator &item) {
    const QString &action = item.action();
    if (m_adapter->isHidden() || !m_adapter->isEnabled())
        return false;
    // While a row's text field has the focus the list itself does not, so these commands are
    // refused during an edit.
    if (!isFocused())
        return false;
    EditorWindowDocument *document = m_document ? m_document() : nullptr;
    if (action == QLatin1String("undo"))
        return document && document->canUndo();
    if (action == QLatin1String("redo"))
        return document && document->canRedo();
    MindMapNode *node = selectedNode();
    if (action == QLatin1String("copy"))
        return node;
    const bool hierarchy = m_adapter->outlineMode() == OutlineModeHierarchy;
    // Folding needs the hierarchy, since the other modes are flat, but it is allowed in a
    // read-only map.
    if (isOneOf(action,
                {"collapse", "collapseChildren", "fullCollapse", "expand", "expandChildren", "fullExpand"}))
        return node && hierarchy;
    const bool readOnly = m_adapter->isReadOnly();
    if (isOneOf(action, {"deleteAlt", "delete", "deleteForward", "deleteBackward", "cut", "paste",
                         "editProperties", "showDatePickerPanel"}))
        return node && !readOnly;
    // From here on the commands change the structure of the map, so they need a topic, write
    // access and the hierarchy together.
    if (!node || readOnly || !hierarchy)
        return false;
    if (action == QLatin1String("addChildNode"))
        return true;
    // A central theme has no parent, so it can neither get a sibling this way nor move up a level.
    if (isOneOf(action, {"addSiblingNode", "insertSiblingNode", "orderUpSelectedNode"}))
        return node->parent();
    // Indenting puts the topic into its previous sibling, so the first of its siblings has nowhere
    // to go.
    if (action == QLatin1String("orderDownSelectedNode"))
        return node->previousSibling();
    if (action == QLatin1String("moveUp"))
        return node->indexInParent() > 0;
    if (action == QLatin1String("moveDown"))
        return !isLastSibling(node);
    return false;
}

// Runs the command without checking whether it is allowed, so callers validate first. A name that
// matches no branch does nothing.
void OutlinerViewController::performAction(const QString &action, qint64, QAction *) {
    MindMap *map = m_editor ? m_editor->mindMap() : nullptr;
    if (!map)
        return;
    EditorWindowDocument *document = m_document ? m_document() : nullptr;
    if (action == QLatin1String("undo")) {
        if (document)
            document->undo();
    } else if (action == QLatin1String("redo")) {
        if (document)
            document->redo();
    } else if (isOneOf(action, {"addChildNode", "addSiblingNode", "insertSiblingNode"})) {
        addNode(action);
    } else if (isOneOf(action, {"delete", "deleteAlt", "cut", "copy", "paste", "editProperties"})) {
        forwardTopicCommand(action);
    } else if (isOneOf(action, {"deleteForward", "deleteBackward"})) {
        // Both key variants become the plain command here, because forwardTopicCommand has no
        // branch for their own names.
        forwardTopicCommand(QStringLiteral("delete"));
    } else if (isOneOf(action, {"collapse", "collapseChildren", "fullCollapse", "expand", "expandChildren",
                                "fullExpand"})) {
        collapseCommand(action);
    } else if (action == QLatin1String("moveUp")) {
        moveUp();
    } else if (action == QLatin1String("moveDown")) {
        moveDown();
    } else if (action == QLatin1String("orderUpSelectedNode")) {
        map->orderUpSelectedNode();
    } else if (action == QLatin1String("orderDownSelectedNode")) {
        // The topic goes into its previous sibling: a branch folded in the outline opens, as for
        // an added child, so that the indented topic keeps its row and stays selected. It opens
        // after the command took its step, in the same update, so that Undo folds it again.
        MindMapNode *node = selectedNode();
        // Looked up before the move, because afterwards the topic has a different previous
        // sibling. The comparison with the new parent below shows whether the move took place.
        MindMapNode *above = node ? node->previousSibling() : nullptr;
        map->beginUpdate();
        map->orderDownSelectedNode();
        if (above && node->parent() == above)
            above->setOutlineCollapsed(false);
        map->endUpdate();
    } else if (action == QLatin1String("showDatePickerPanel")) {
        m_adapter->invokeDatePicker();
    }
}

// Adds a topic whose undo step stays open until its first text edit ends, so that adding and
// naming it can become one step. The adapter holds the token in between and either pushes or drops
// the step.
void OutlinerViewController::addNode(const QString &action) {
    MindMapNode *node = selectedNode();
    MindMap *map = m_editor ? m_editor->mindMap() : nullptr;
    if (!node || !map)
        return;
    const bool child = action == QLatin1String("addChildNode");
    const QByteArray token = map->prepareDelayedUndoableOperation(QStringLiteral("action_add_topic"));
    // The adapter has the token before the topic exists, so it is set with a null topic here and
    // again with the new one once it was added.
    m_adapter->setUndoState(token, nullptr);
    node->setOutlineCollapsed(false);
    map->forceNodeVisible(node);
    // Only a child needs the selected topic unfolded in the map; a sibling appears beside it.
    if (child)
        node->setCollapsed(false);
    MindMapNode *added = child                                       ? map->addChildToNode(node)
                         : action == QLatin1String("addSiblingNode") ? map->addSiblingToNode(node)
                                                                     : map->insertSiblingToNode(node);
    if (!added) {
        // Nothing was added, so both holders of the pending step, the adapter and the map, must
        // forget it. Otherwise a later edit could find a token without a topic.
        m_adapter->setUndoState(QByteArray(), nullptr);
        map->clearDelayedUndoState();
        return;
    }
    m_adapter->setUndoState(token, added);
    map->setSelectedNode(added);
    // The outline's rows follow the map once its states are valid: the new row
    // must exist before the edit starts on it.
    map->validateElementStates();
    m_adapter->autoSyncSelectedElement();
    // Starts the edit in the next turn of the event loop, after the current menu or key event has
    // been dealt with. Bound to this object, the call is dropped if the panel goes first.
    QTimer::singleShot(0, this, &OutlinerViewController::delayedStartEdit);
}

void OutlinerViewController::delayedStartEdit() {
    if (!m_outlineView)
        return;
    const QModelIndex row = m_outlineView->currentIndex();
    // The current row alone is not enough, since a list can have a current row that is not
    // selected. In between, the selection may also have changed or the map become read-only.
    if (row.isValid() && m_outlineView->selectionModel()->isSelected(row) && !m_adapter->isReadOnly()) {
        m_outlineView->setFocus(Qt::OtherFocusReason);
        m_outlineView->edit(row);
    }
    // When no edit could start, the added topic stays and its step is pushed now.
    if (!m_adapter->cellView()->currentEditor())
        m_adapter->endFirstEdit(true);
}

void OutlinerViewController::forwardTopicCommand(const QString &action) {
    MindMapNode *node = selectedNode();
    MindMap *map = m_editor ? m_editor->mindMap() : nullptr;
    if (!node || !map)
        return;
    // The map's commands take no topic and work on the map's own selection, so the list's topic is
    // selected there first.
    map->setSelectedNode(node);
    if (action == QLatin1String("delete")) {
        map->deleteSelection();
    } else if (action == QLatin1String("deleteAlt")) {
        map->deleteAlt();
    } else if (action == QLatin1String("cut")) {
        map->cut();
    } else if (action == QLatin1String("copy")) {
        map->copy();
    } else if (action == QLatin1String("editProperties")) {
        map->editProperties();
    } else if (action == QLatin1String("paste")) {
        // The topic is made visible in the map and expanded after the paste took its step, in the
        // same update, so that Undo folds it away again; a paste that took no step changes neither.
        UndoManager *steps = map->undoManager();
        const quint64 before = steps ? steps->changeCount() : 0;
        map->beginUpdate();
        map->paste();
        // Without an undo manager there is no count to compare, so the paste is taken to have
        // worked.
        if (!steps || steps->changeCount() != before) {
            map->forceNodeVisible(node);
            node->setCollapsed(false);
        }
        map->endUpdate();
    }
}

void OutlinerViewController::collapseCommand(const QString &action) {
    MindMapNode *node = selectedNode();
    if (!node || !m_outlineView)
        return;
    const QModelIndex row = m_adapter->indexOfNode(node);
    // Sets the topic's own fold state and the list's row together, so that the two agree when the
    // rows are restored later. Topics without children are skipped, as they have nothing to fold.
    auto setExpanded = [this](MindMapNode *topic, bool expanded) {
        if (topic->childCount() == 0)
            return;
        topic->setOutlineCollapsed(!expanded);
        m_outlineView->setExpanded(m_adapter->indexOfNode(topic), expanded);
    };
    if (action == QLatin1String("collapse") || action == QLatin1String("expand")) {
        setExpanded(node, action == QLatin1String("expand"));
    } else if (action == QLatin1String("fullCollapse") || action == QLatin1String("fullExpand")) {
        const bool expand = action == QLatin1String("fullExpand");
        QList<MindMapNode *> branch;
        node->collectNodeAndChildrenInArray(branch);
        // Each fold or unfold of a row shown moves every row below it, while the rows of a
        // folded branch are only marked: the branch's own row is folded first and unfolded
        // last, so that its descendants change while hidden and the list lays out its rows once.
        if (expand) {
            // Runs from the end of the collected branch: for a topic A holding B, which holds C,
            // the order is C, B, A, and A's row opens onto descendants already unfolded.
            for (auto it = branch.crbegin(); it != branch.crend(); ++it)
                setExpanded(*it, true);
        } else {
            for (MindMapNode *topic : std::as_const(branch))
                setExpanded(topic, false);
        }
    } else if (action == QLatin1String("collapseChildren")) {
        // Folds only the direct children and leaves the topic itself open, so its children stay in
        // view.
        for (const MindMapNodePtr &child : node->children())
            setExpanded(child.get(), false);
    } else if (action == QLatin1String("expandChildren")) {
        // The topic is unfolded as well, since its opened children would otherwise stay hidden.
        setExpanded(node, true);
        for (const MindMapNodePtr &child : node->children())
            setExpanded(child.get(), true);
    }
    // Folding or unfolding can move the topic out of sight, so it is brought back into view.
    if (row.isValid())
        m_outlineView->scrollTo(row);
}

void OutlinerViewController::moveUp() {
    MindMapNode *node = selectedNode();
    MindMap *map = m_editor ? m_editor->mindMap() : nullptr;
    if (!node || !map || m_adapter->outlineMode() != OutlineModeHierarchy)
        return;
    const qsizetype index = node->indexInParent();
    // The first sibling stays where it is. For a central theme the parent is null and the index
    // counts among the themes.
    if (index >= 1)
        map->reconnectNode(node, node->parent(), index - 1);
}

void OutlinerViewController::moveDown() {
    MindMapNode *node = selectedNode();
    MindMap *map = m_editor ? m_editor->mindMap() : nullptr;
    if (!node || !map || m_adapter->outlineMode() != OutlineModeHierarchy || isLastSibling(node))
        return;
    // The target is counted with the topic still in its old place, hence 2 and not 1: in A, B, C,
    // moving B from index 1 passes 3, the place after C. Passing 2 would mean the place right
    // after B itself.
    map->reconnectNode(node, node->parent(), node->indexInParent() + 2);
}

bool OutlinerViewController::eventFilter(QObject *watched, QEvent *event) {
    // The Delete and Backspace keys delete the selected topic while the panel is enabled. The
    // event's type is asked first: the view's own end sends it events while it is only a QWidget,
    // and the pointer's comparison casts to the view.
    if (event->type() == QEvent::KeyPress && watched == m_outlineView) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is masked out so that the keypad's Delete key counts as well; with any
        // other modifier the event goes on to the list.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) &&
            !m_outlineView->isEditing()) {
            if (m_adapter->isEnabled()) {
                const QString action = key->key() == Qt::Key_Delete ? QStringLiteral("deleteForward")
                                                                    : QStringLiteral("deleteBackward");
                UIValidator item(action);
                if (validateUserInterfaceItem(item))
                    performAction(action, 0, nullptr);
            }
            // The key is consumed even when the panel is disabled or the command was refused, so
            // the list never handles a plain Delete or Backspace itself outside an edit.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quorvix
