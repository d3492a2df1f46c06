/*
 * Turns input on a mind map canvas into changes of the map and into the popups that go with it. An
 * in-place edit runs from startEditingElement, which lays an InplaceEditingView over the element
 * and keeps an undo token in m_undoState, to stopEditing, which writes the text back and then
 * pushes or drops that token. Key and menu commands are handed on to the MindMap, which is looked
 * up when the command runs. The menus are built on first use and kept, while the action bar, date
 * picker and checkbox menu are opened for the selected element. Canvas focus ends a running edit,
 * so the order of focus changes matters throughout.
 */
#include "canvas/mind_map_editor.h"

#include "canvas/auto_focusser.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QTextCursor>
#include <QTimer>
#include <QScreen>
#include <algorithm>
#include <QVBoxLayout>

#include <cmath>

#include "canvas/auto_focusser.h"
#include "canvas/inplace_editor_text_view.h"
#include "base/geometry_functions.h"
#include "canvas/mind_map_spell_checker.h"
#include "formats/outputs/base_contact_handler.h"
#include "layout/node_layouter.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_text.h"
#include "model/user_interface_item.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "platform/undo_manager.h"
#include "platform/user_defaults.h"

namespace quorvix {

namespace {

// The constructor seeds this setting and stopEditing reads it through a literal of its own, so the
// two strings have to stay equal.
const QString WordWrapKey = QStringLiteral("applyDefaultWordWrap");
constexpr double MinimumEditingZoom = 0.65;
// Used twice when an edit ends: as the time in which a mouse press is ignored, and as the delay
// before the canvas asks for the focus a second time.
constexpr int FocusDelayMs = 10;

// The text stopEditing compares with the edited one to see whether anything changed. Types other
// than node and text give a null string, which Qt holds equal to an empty one.
QString elementText(MindMapElement *e) {
    if (e->elementType() == ElementTypeNode)
        return static_cast<MindMapNode *>(e)->text();
    if (e->elementType() == ElementTypeText)
        return static_cast<MindMapText *>(e)->text();
    return QString();
}

} // namespace

MindMapEditor::MindMapEditor(QWidget *parent) : MindMapViewer(parent) {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // Written only when no value is stored yet, so a user's stored false survives the next start.
    if (!defaults.objectForKey(WordWrapKey).isValid())
        defaults.setBool(WordWrapKey, true);
    // The callback compares the notification's object with the map shown at that moment, so it
    // still fits after another map is loaded. It captures this, and is registered with this as
    // owner so that the destructor can remove it.
    NotificationCenter::defaultCenter().addObserver(
        MindMapInvokeDatePickerNotification, nullptr,
        [this](const Notification &n) {
            if (mindMap() && n.object == mindMap())
                invokeDatePicker();
        },
        this);
    // The spell check sets and restores the canvas's own auto focus.
    setAutoFocusModeAccessors([this] { return autoFocusser() ? autoFocusser()->autoFocusMode() : 0; },
                              [this](int mode) {
                                  // The focusser is looked up at each call because there may be
                                  // none: a mode set then is dropped, and the getter answers 0.
                                  if (autoFocusser())
                                      autoFocusser()->setAutoFocusMode(mode);
                              });
}

// The order counts: the observer goes first because its callback uses this object, and the editor
// modes are ended while the canvas members they touch still exist.
MindMapEditor::~MindMapEditor() {
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
    if (m_contactHandler)
        m_contactHandler->cancelPopovers();
    m_spellChecker.reset();
    // With the token gone, an edit that is still open writes its text back below but pushes no
    // undo step.
    clearDelayedUndoState();
    performCancelEditorModes();
    delete m_contextMenu;
    delete m_readOnlyMenu;
    delete m_slideShowMenu;
}

// ---- in-place editing ---------------------------------------------------------------------

void MindMapEditor::clearDelayedUndoState() {
    // A null token means that no step is pending; stopEditing tests isNull, so an empty but
    // non-null array would not do here.
    m_undoState = QByteArray();
}

// The caller's token is passed on, so the step pushed at the end of the edit is the one the caller
// began. Cancelling such an edit can take the node away again.
void MindMapEditor::startEditingNewNode(MindMapNode *node, const QByteArray &undoState) {
    startEditingElement(node, undoState, true);
}

// The null token makes startEditingElement prepare a step of its own.
void MindMapEditor::startEditingExistingNode(MindMapNode *node) {
    startEditingElement(node, QByteArray(), false);
}

void MindMapEditor::startEditingText(MindMapText *text, const QByteArray &undoState, bool creatingText) {
    startEditingElement(text, undoState, creatingText);
}

// Common path of the three starters above. Any earlier edit is finished, zoom, scroll and
// selection are set, and only then is the view placed over the element. Without an element or a
// map nothing happens.
void MindMapEditor::startEditingElement(MindMapElement *element, const QByteArray &undoState, bool creating) {
    MindMap *map = mindMap();
    if (!element || !map)
        return;
    // A read-only map is not edited, whatever asks for it.
    if (isReadOnly()) {
        // The caller may have begun a delayed step before asking for the edit; as no edit will end
        // it, it is dropped here.
        if (!undoState.isNull())
            map->clearDelayedUndoState();
        return;
    }
    // The earlier edit still needs m_undoState and m_editingElement, which are overwritten below,
    // so it is finished first. Ending it as a focus loss keeps its text.
    if (m_editingView)
        stopEditing(InplaceStopFocusLost);
    clearDelayedUndoState();
    if (userScaleFactor() < MinimumEditingZoom)
        userScale(MinimumEditingZoom, MindMapViewer::mapToViewSpace(element->location()));
    map->validateElementStates();
    scrollElementVisible(element, false);
    QByteArray token = undoState;
    // Prepared before the element is touched, so the placeholder text set below falls after the
    // start of the step.
    if (token.isNull())
        token = map->prepareDelayedUndoableOperation(QStringLiteral("undoable_op_edit_text"));
    m_undoState = token;
    map->setSelectedElement(element);

    // An element opened as it is made shows its text selected, so typing replaces it; an existing
    // one opens with the caret after its text.
    bool moveToEnd = !creating;
    if (element->elementType() == ElementTypeText) {
        // State 3 marks an element made by this edit and 2 one that existed before. stopEditing
        // reads it to decide on default wrap, placement and removal, then sets it back to 0.
        static_cast<MindMapText *>(element)->setEditingState(creating ? 3 : 2);
    } else if (element->elementType() == ElementTypeNode) {
        auto *node = static_cast<MindMapNode *>(element);
        // Has to be tested before the state is overwritten below. A node in state 1 starts from a
        // single space, and its caret is not moved to the end.
        if (node->editingState() == 1) {
            node->setText(QStringLiteral(" "), TextFormatPlain);
            moveToEnd = false;
        }
        node->setEditingState(creating ? 3 : 2);
    }
    // Held weakly, since the element can be deleted while the edit runs; stopEditing then finds
    // nothing to lock and writes nothing.
    m_editingElement = element->weak_from_this();
    // The view of an earlier edit is taken again: building a rich text view is a good part of
    // what a new topic's edit costs on a large map.
    if (InplaceEditingView *spare = std::exchange(m_spareEditingView, nullptr)) {
        // The exchange has emptied the spare slot, so the view is not spare and active at once;
        // stopEditing puts it back there.
        spare->reuse(this, element, scaleFactor());
        m_editingView = spare;
    } else {
        m_editingView = new InplaceEditingView(this, element, scaleFactor(), this);
    }
    updateElementToolsVisibility();
    // Sized before it is shown, so that a reused view does not appear with the frame of its
    // earlier element.
    m_editingView->adjustFrameToText();
    m_editingView->show();
    // The focus goes to the text view and not to the canvas, whose focusInEvent would end the edit
    // at once.
    m_editingView->textView()->setFocus(Qt::OtherFocusReason);
    if (moveToEnd)
        m_editingView->textView()->moveCursor(QTextCursor::EndOfBlock);
    update();
}

// The reason decides what remains. Cancel discards the text and removes a new element; a focus
// loss writes the text but removes a new element left empty; other reasons write the text and keep
// the element even when empty.
void MindMapEditor::stopEditing(int reason) {
    // Handing the focus back below leads through focusInEvent into this method again. The flag and
    // the cleared m_editingView both turn such a nested call away.
    if (!m_editingView || m_stopping)
        return;
    m_stopping = true;
    MindMap *map = mindMap();
    // The click that ended the edit is not a canvas click.
    ignoreMouseDownFor(FocusDelayMs);
    InplaceEditingView *view = m_editingView;
    m_editingView = nullptr;
    view->dropDelegate();
    view->textView()->dropEditor();

    QWidget *focus = QApplication::focusWidget();
    // Worked out before the view is hidden, because hiding moves the focus. If some other widget
    // holds it, for example a field in a side panel, it is left there; no focus widget at all
    // counts as the editor's.
    const bool editorHadFocus = !focus || focus == view->textView() || focus == view || focus == this;
    view->hide();
    if (editorHadFocus) {
        setFocus(Qt::OtherFocusReason);
        // The canvas may be gone when the timer fires, hence the guarded pointer. The test for a
        // running edit matters when a new one begins within the delay: taking the focus then would
        // end it.
        QPointer<MindMapEditor> self(this);
        QTimer::singleShot(FocusDelayMs, this, [self] {
            // Only while no other view has taken the focus in the meantime.
            QWidget *now = QApplication::focusWidget();
            if (self && !self->isInplaceEditing() && self->isVisible() && (!now || now == self))
                self->setFocus(Qt::OtherFocusReason);
        });
    }

    TextFormat format = TextFormatPlain;
    // Read before the view becomes the spare one, where a later edit would replace its content.
    // The call also fills in format, and the same validation serves nodes and free texts.
    const QString newText = MindMapNode::validateNodeText(view->elementText(&format));
    // Kept, hidden, for the next edit.
    if (m_spareEditingView && m_spareEditingView != view)
        m_spareEditingView->deleteLater();
    // At most one view waits here; a different one found in the slot has just been scheduled for
    // deletion.
    m_spareEditingView = view;

    // The strong reference lasts to the end of the method, so an element removed from the map
    // below is not destroyed while it is still in use.
    std::shared_ptr<MindMapElement> element = m_editingElement.lock();
    m_editingElement.reset();
    UndoManager *undo = map ? map->undoManager() : nullptr;
    // An edit closed by a running undo or redo must not register a step in the middle of it.
    const bool undoing = undo && (undo->isUndoing() || undo->isRedoing());
    bool pushUndo = !m_undoState.isNull() && !undoing;
    // An element that has left this map during the edit is not written to.
    if (map && element && element->mindMap() == map) {
        // Unchanged text is not set again: opening "Plan" and leaving it as "Plan" gives false, so
        // neither the default wrap nor the hot link state is touched.
        const bool commit = reason != InplaceStopCancel && elementText(element.get()) != newText;
        const bool wrap =
            UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("applyDefaultWordWrap"));
        if (element->elementType() == ElementTypeText) {
            auto *text = static_cast<MindMapText *>(element.get());
            if (commit) {
                text->setText(newText, format);
                // Default wrap and location are for a text made by this edit; one that is edited
                // again keeps the width and place it has.
                if (text->editingState() == 3) {
                    if (wrap)
                        text->applyDefaultWrap();
                    text->assignDefaultLocation();
                }
            }
            // The state is cleared before the one validation of the commit.
            const int state = text->editingState();
            // From here on the element itself says 0, so the removal test below goes by the copy
            // in state.
            text->setEditingState(0);
            map->validateElementStates();
            scrollSelectedElementVisible();
            // A new text that was cancelled, or left empty by a focus loss, is taken out again.
            // Clearing pushUndo leaves its pending step to be dropped at the end.
            if (state == 3 &&
                (reason == InplaceStopCancel || (reason == InplaceStopFocusLost && text->isEmpty()))) {
                map->removeContainedElement(text);
                pushUndo = false;
            }
        } else if (element->elementType() == ElementTypeNode) {
            auto *node = static_cast<MindMapNode *>(element.get());
            if (commit) {
                node->setText(newText, format);
                if (node->editingState() == 3) {
                    if (wrap)
                        node->applyDefaultWrap();
                    // A node under automatic layout gets its place from the layout; one placed
                    // freely has to be moved clear of its neighbours once its new text has changed
                    // its size.
                    if (!node->isAutoLayout())
                        NodeLayouter::avoidOverlap(node);
                }
            }
            if (commit)
                node->setIsHotLinked(false);
            // The state is cleared before the one validation of the commit.
            const int state = node->editingState();
            node->setEditingState(0);
            map->validateElementStates();
            scrollSelectedElementVisible();
            // Trimmed because startEditingElement may have put in a single space: a node left with
            // just that counts as empty.
            const bool empty = node->text().trimmed().isEmpty();
            // Stricter than for texts: a node with no parent or with children stays even when
            // cancelled, so a root or a whole branch is not lost with the edit.
            if (state == 3 && (reason == InplaceStopCancel || (reason == InplaceStopFocusLost && empty)) &&
                node->parent() && node->childCount() == 0) {
                map->removeMindMapNode(node);
                pushUndo = false;
            } else if (node == map->mainCentralThemeIfSet()) {
                // Told at the end of any edit of the central theme that keeps it, whether or not
                // the text changed.
                map->titleChanged();
            }
        }
        // Comes after text, wrap and placement are set, so they all belong to the one step.
        if (pushUndo)
            map->pushDelayedUndoableOperation(m_undoState);
    }
    // An edit that registered nothing (its new element removed again) is over all the same: its
    // pending step goes, and the map is quiet again.
    if (map && map->isDelayedUndoState(m_undoState))
        map->clearDelayedUndoState();
    clearDelayedUndoState();
    update();
    updateElementToolsVisibility();
    // Released last, since the calls above may still bring events back to this method.
    m_stopping = false;
}

// Ends whatever is open over the canvas. Each part does nothing when its own piece is not open, so
// it can be called at any time. Typed text is kept, because the edit ends as a focus loss and not
// as a cancel.
void MindMapEditor::performCancelEditorModes() {
    stopEditing(InplaceStopFocusLost);
    if (m_contactHandler)
        m_contactHandler->cancelPopovers();
    closeActionBar();
    closeDatePicker();
}

// The canvas and an in-place edit do not share the focus: once the canvas has it, the edit is
// over. This runs first, so the base class sees a canvas without an open edit.
void MindMapEditor::focusInEvent(QFocusEvent *event) {
    stopEditing(InplaceStopFocusLost);
    MindMapViewer::focusInEvent(event);
}

void MindMapEditor::mindMapLoaded(MindMapLoadKind kind) {
    // A running check belongs to the map shown before, so it is stopped before the base class
    // deals with the load.
    if (m_spellChecker)
        m_spellChecker->cancelSpellCheck();
    MindMapViewer::mindMapLoaded(kind);
}

// ---- keyboard and menu commands --------------------------------------------------------------

bool MindMapEditor::performEditingKey(QKeyEvent *event) {
    MindMap *map = mindMap();
    if (!map)
        return false;
    // The keypad flag is masked out so that a key from the number pad passes the "no modifiers"
    // tests below.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Tab && modifiers == Qt::NoModifier) {
        // The key counts as handled even when insertTab does nothing, as on a read-only map, and
        // so does not go on to the base class.
        insertTab();
        return true;
    }
    // Matched as a standard sequence, so each platform's own binding applies; in Qt the paragraph
    // separator is Enter and the line separator Shift+Enter.
    if (event->matches(QKeySequence::InsertParagraphSeparator)) {
        insertNewline();
        return true;
    }
    if (event->matches(QKeySequence::InsertLineSeparator)) {
        insertLineBreak();
        return true;
    }
    if (event->matches(QKeySequence::DeleteStartOfWord)) {
        deleteWordBackward();
        return true;
    }
    // The modifier test keeps combinations such as Ctrl+Backspace out of this branch.
    if (event->key() == Qt::Key_Backspace && modifiers == Qt::NoModifier) {
        deleteBackward();
        return true;
    }
    if (event->matches(QKeySequence::Delete)) {
        deleteForward();
        return true;
    }
    return MindMapViewer::performEditingKey(event);
}

// Needs a map to be present; performEditingKey has already returned when there is none. The same
// holds for the next two methods.
void MindMapEditor::insertTab() {
    if (!isReadOnly() && enabled())
        mindMap()->addChildNode();
}

void MindMapEditor::insertNewline() {
    if (!isReadOnly() && enabled())
        mindMap()->addSiblingNode();
}

void MindMapEditor::insertLineBreak() {
    // The same map call as the "insert parent" menu entry, so this key puts a node in above the
    // selection and not a line break into a text.
    if (!isReadOnly() && enabled())
        mindMap()->insertNode();
}

void MindMapEditor::deleteBackward() {
    // With nothing selected the key has nothing to delete: no step, and the map stays unchanged.
    if (!isReadOnly() && mindMap() && mindMap()->selectedElement())
        mindMap()->deleteSelection();
}

void MindMapEditor::deleteForward() {
    // The canvas has no caret, so both directions delete the selection.
    deleteBackward();
}

void MindMapEditor::deleteWordBackward() {
    if (!isReadOnly() && mindMap())
        mindMap()->deleteAlt();
}

void MindMapEditor::addChildNode() {
    if (mindMap())
        mindMap()->addChildNode();
}

void MindMapEditor::addSiblingNode() {
    if (mindMap())
        mindMap()->addSiblingNode();
}

void MindMapEditor::addText() {
    if (mindMap())
        mindMap()->addText();
}

void MindMapEditor::deleteSelection() {
    if (mindMap())
        mindMap()->deleteSelection();
}

// Says whether a menu or toolbar item is to be enabled. Three actions are decided here, and the
// others are put to the map.
bool MindMapEditor::validateUserInterfaceItem(UserInterfaceItem &item) const {
    MindMap *map = mindMap();
    if (!enabled() || !map)
        return false;
    // Action names are compared whole, trailing colon included.
    const QString &a = item.action;
    if (a == QLatin1String("deleteForward:"))
        return !isReadOnly() && map->selectedElement();
    // Needs a selected node, whereas deletion above accepts any selected element.
    if (a == QLatin1String("addCrossLink:"))
        return !isReadOnly() && map->selectedNode();
    if (a == QLatin1String("checkSpelling:"))
        return !isReadOnly();
    bool handled = false;
    const bool answer = map->validateUserInterfaceItem(item, &handled);
    // The map's answer counts only if it set handled; an action it does not know stays enabled.
    return handled ? answer : true;
}

// ---- spelling -------------------------------------------------------------------------------------

void MindMapEditor::checkSpelling() {
    // Made at the first check, so changeSpelling and ignoreSpelling do nothing until one has been
    // started.
    if (!m_spellChecker)
        m_spellChecker = std::make_unique<MindMapSpellChecker>(this);
    m_spellChecker->checkSpelling();
}

void MindMapEditor::changeSpelling(const QString &replacement) {
    if (m_spellChecker)
        m_spellChecker->changeSpelling(replacement);
}

void MindMapEditor::ignoreSpelling(const QString &word) {
    if (m_spellChecker)
        m_spellChecker->ignoreSpelling(word);
}

// Replaces the accessors set by the constructor. An empty function brings back the plain
// m_autoFocusMode member for that direction, so getter and setter should be given or cleared
// together.
void MindMapEditor::setAutoFocusModeAccessors(std::function<int()> getter, std::function<void(int)> setter) {
    m_autoFocusGetter = std::move(getter);
    m_autoFocusSetter = std::move(setter);
}

int MindMapEditor::autoFocusMode() const {
    return m_autoFocusGetter ? m_autoFocusGetter() : m_autoFocusMode;
}

void MindMapEditor::setAutoFocusMode(int mode) {
    if (m_autoFocusSetter)
        m_autoFocusSetter(mode);
    else
        m_autoFocusMode = mode;
    // Repaints in both cases, whether the mode went to the setter or to the member.
    update();
}

// ---- context menus ------------------------------------------------------------------------------

QMenu *MindMapEditor::defaultSubmenu(EditorSubmenu which, QWidget *parent) {
    auto *menu = new QMenu(parent);
    // Adds one translated entry. The canvas is the context of the connection, so an entry
    // triggered after the canvas is gone calls nothing.
    auto add = [this, menu](const char *key, std::function<void()> run) {
        QAction *action = menu->addAction(localizedString(QString::fromLatin1(key)));
        connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
        return action;
    };
    // Asks for the map when an entry is triggered. The menus are kept while maps come and go, so a
    // pointer captured here would end up pointing at an earlier map.
    auto map = [this] { return mindMap(); };
    switch (which) {
    case EditorSubmenu::Edit:
        menu->setTitle(localizedString(QStringLiteral("menu_edit")));
        add("canvas_menu_add_child", [this] { addChildNode(); });
        add("canvas_menu_add_sibling", [this] { addSiblingNode(); });
        add("canvas_menu_insert_parent", [map] {
            if (map())
                map()->insertNode();
        });
        add("topic_menu_add_label", [this] { addText(); });
        add("canvas_menu_edit_text", [map] {
            if (map())
                map()->editText();
        });
        add("action_delete", [this] { deleteSelection(); });
        menu->addSeparator();
        add("canvas_menu_check_spelling", [this] { checkSpelling(); });
        break;
    case EditorSubmenu::Style:
        menu->setTitle(localizedString(QStringLiteral("canvas_menu_style")));
        add("canvas_menu_bold", [map] {
            if (map())
                map()->toggleFontStyleAspect(FontStyleBold);
        });
        add("canvas_menu_italic", [map] {
            if (map())
                map()->toggleFontStyleAspect(FontStyleItalic);
        });
        add("canvas_menu_underline", [map] {
            if (map())
                map()->toggleFontStyleAspect(FontStyleUnderline);
        });
        add("canvas_menu_strike_through", [map] {
            if (map())
                map()->toggleFontStyleAspect(FontStyleStrikeThrough);
        });
        break;
    case EditorSubmenu::CollapseExpand:
        menu->setTitle(localizedString(QStringLiteral("canvas_menu_collapse_expand")));
        add("canvas_menu_expand", [map] {
            if (map())
                map()->expand();
        });
        add("canvas_menu_collapse", [map] {
            if (map())
                map()->collapse();
        });
        add("canvas_menu_expand_all", [map] {
            if (map())
                map()->fullExpand();
        });
        add("canvas_menu_collapse_all", [map] {
            if (map())
                map()->fullCollapse();
        });
        break;
    case EditorSubmenu::Zoom:
        menu->setTitle(localizedString(QStringLiteral("canvas_menu_zoom")));
        // Zooming concerns the canvas and not the map, so these entries need no test for a map.
        add("action_zoom_in", [this] { zoomIn(); });
        add("action_zoom_out", [this] { zoomOut(); });
        add("action_zoom_actual_size", [this] { zoomActualSize(); });
        add("action_zoom_to_fit", [this] { zoomContents(); });
        break;
    }
    return menu;
}

QMenu *MindMapEditor::submenu(EditorSubmenu which, QWidget *parent) {
    // The provider may answer null for a submenu it does not want to supply; the default one is
    // then built.
    if (m_submenuProvider)
        if (QMenu *menu = m_submenuProvider(which, parent))
            return menu;
    return defaultSubmenu(which, parent);
}

void MindMapEditor::addSubMenu(QMenu *sub, QMenu *menu) {
    if (!sub || !menu)
        return;
    // The window flags are passed along because setParent without them would turn the popup into
    // an ordinary child widget inside the menu.
    sub->setParent(menu, sub->windowFlags());
    QAction *item = menu->addMenu(sub);
    item->setText(sub->title());
}

// Built once and then reused. The entries of the Edit and Style submenus are shown directly at the
// top level; the actions still belong to those submenus, which therefore have to live as long as
// this menu.
QMenu *MindMapEditor::readWriteEditorMenu() {
    if (!m_contextMenu) {
        m_contextMenu = new QMenu(this);
        m_contextMenu->setObjectName(QStringLiteral("readWriteEditorMenu"));
        QMenu *edit = submenu(EditorSubmenu::Edit, m_contextMenu);
        for (QAction *a : edit->actions())
            m_contextMenu->addAction(a);
        m_contextMenu->addSeparator();
        QMenu *style = submenu(EditorSubmenu::Style, m_contextMenu);
        for (QAction *a : style->actions())
            m_contextMenu->addAction(a);
        // The copies never show themselves: their items show here, and are brought up to date
        // (enabled, ticked, titled) as the copies' own menus would be before they open.
        for (QMenu *copy : {edit, style})
            connect(m_contextMenu, &QMenu::aboutToShow, copy, &QMenu::aboutToShow);
    }
    return m_contextMenu;
}

QMenu *MindMapEditor::readOnlyEditorMenu() {
    if (!m_readOnlyMenu) {
        m_readOnlyMenu = new QMenu(this);
        m_readOnlyMenu->setObjectName(QStringLiteral("readOnlyEditorMenu"));
        QAction *exit =
            m_readOnlyMenu->addAction(localizedString(QStringLiteral("action_exit_full_screen_mode")));
        // Leaving the mode is only requested here; whoever is connected to the signal carries it
        // out.
        connect(exit, &QAction::triggered, this, [this] { emit togglePresentationModeRequested(); });
        m_readOnlyMenu->addSeparator();
        addSubMenu(submenu(EditorSubmenu::CollapseExpand, m_readOnlyMenu), m_readOnlyMenu);
        addSubMenu(submenu(EditorSubmenu::Zoom, m_readOnlyMenu), m_readOnlyMenu);
    }
    return m_readOnlyMenu;
}

QMenu *MindMapEditor::slideShowEditorMenu() {
    if (!m_slideShowMenu) {
        m_slideShowMenu = new QMenu(this);
        m_slideShowMenu->setObjectName(QStringLiteral("slideShowEditorMenu"));
        QAction *stop = m_slideShowMenu->addAction(localizedString(QStringLiteral("action_stop_slideshow")));
        connect(stop, &QAction::triggered, this, [this] { emit togglePresentationModeRequested(); });
    }
    return m_slideShowMenu;
}

QMenu *MindMapEditor::menuForEvent(const QPointF &viewPoint) {
    // Open modes are ended before the hit test, since ending an edit can remove its element or
    // change the layout.
    cancelEditorModes();
    if (presentingSlides())
        return slideShowEditorMenu();
    if (MindMap *map = mindMap()) {
        // A click on one of several selected elements leaves the menu's commands to them all, as
        // the press left them selected.
        MindMapElement *hit = map->hitTestNodes(viewToMapSpace(viewPoint), nullptr, true);
        // With three elements selected, a click on one of them keeps all three, while a click on a
        // fourth selects that one. A click on empty canvas leaves the selection alone.
        if (hit && !(map->hasMultipleSelection() && hit->isSelected()))
            map->setSelectedElement(hit);
    }
    return editorMenu();
}

// The keyboard's counterpart of menuForEvent: no hit test, so the selection stays as it is.
QMenu *MindMapEditor::menuForSelection() {
    cancelEditorModes();
    return editorMenu();
}

// Slides come before everything else. A map that is read-only because of a forced lock still gets
// the full menu; other read-only maps get the short one.
QMenu *MindMapEditor::editorMenu() {
    if (presentingSlides())
        return slideShowEditorMenu();
    if (isReadOnly() && !isForcedLocked())
        return readOnlyEditorMenu();
    return readWriteEditorMenu();
}

void MindMapEditor::contextMenuEvent(QContextMenuEvent *event) {
    // Accepted before the early returns, so the event does not travel on to a parent widget even
    // when no menu opens.
    event->accept();
    // A secondary click while a drag runs changes nothing: the menu would select another element
    // under the drag and take the release that ends it.
    if (!window() || activeDrag() != DragKind::None)
        return;
    if (event->reason() != QContextMenuEvent::Keyboard) {
        if (QMenu *menu = menuForEvent(event->pos()))
            menu->popup(event->globalPos());
        return;
    }
    // The menu key names no point: its menu is the selection's, at the selected element when it
    // shows, never that of whatever lies amid the canvas.
    QPoint at = rect().center();
    if (MindMap *map = mindMap())
        if (MindMapElement *selected = map->selectedElement()) {
            // Cut to the visible part, so the menu opens on something the user sees: on a canvas
            // 800 wide, an element from 700 to 900 leaves 700 to 799, and the menu opens at x 749.
            const QRect shown = mapRectToViewRect(selected->bounds()).toAlignedRect() & rect();
            if (!shown.isEmpty())
                at = shown.center();
        }
    if (QMenu *menu = menuForSelection())
        menu->popup(mapToGlobal(at));
}

// ---- date picker ---------------------------------------------------------------------------------------

namespace {

// The window of an element's action bar: frameless, over the canvas, never taking the keyboard
// focus (Escape reaches the canvas, which closes it). A press anywhere outside it, or the
// application losing the focus, closes it; the press goes on to where it was made.
class CanvasActionBarWindow : public QFrame {
public:
    explicit CanvasActionBarWindow(QWidget *canvas) : QFrame(canvas, Qt::ToolTip | Qt::FramelessWindowHint) {
        setObjectName(QStringLiteral("actionBar"));
        setAttribute(Qt::WA_ShowWithoutActivating);
    }

protected:
    void showEvent(QShowEvent *event) override {
        // The filter sees the events of the whole application, so it is installed only while the
        // bar is shown and is removed in hideEvent.
        qApp->installEventFilter(this);
        QFrame::showEvent(event);
    }
    void hideEvent(QHideEvent *event) override {
        qApp->removeEventFilter(this);
        QFrame::hideEvent(event);
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        const QEvent::Type type = event->type();
        // Mouse presses also pass through here for QWindow objects, which are not widgets; the
        // type test has to come before the cast below.
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && watched->isWidgetType()) {
            // The bar's own controls and the menus they open leave it open.
            const QWidget *window = static_cast<QWidget *>(watched)->window();
            if (window != this && !qobject_cast<const QMenu *>(window))
                close();
        } else if (type == QEvent::ApplicationStateChange &&
                   QGuiApplication::applicationState() != Qt::ApplicationActive) {
            close();
        }
        return false;
    }
};

} // namespace

// Visibility is asked for as well as the pointers, because the bar can close itself through its
// event filter and m_actionBar then still points at the hidden window.
bool MindMapEditor::isActionBarVisible() const {
    return (m_datePickerPopover && m_datePickerPopover->isVisible()) ||
           (m_actionBar && m_actionBar->isVisible());
}

void MindMapEditor::closeActionBar() {
    // The popup is kept for the next bar of its kind.
    if (m_actionBar) {
        QWidget *bar = m_actionBar;
        // Cleared before close, so a call that comes back here during closing finds no bar.
        m_actionBar = nullptr;
        bar->close();
    }
}

void MindMapEditor::setActionBarFactory(ActionBarFactory factory) {
    // Has to come first, because m_actionBar points at one of the popups deleted below.
    closeActionBar();
    // Contents of the earlier factory are not handed to the new one.
    for (auto &[type, popup] : m_actionBarPopups)
        delete popup.data();
    m_actionBarPopups.clear();
    m_actionBarFactory = std::move(factory);
}

// Shows the bar for the selected element: contents from the factory, put into a window kept per
// element type, then placed above the element and inside the screen. Returns without a bar when
// there is no selection, no factory or no content.
void MindMapEditor::invokeElementActionBar() {
    cancelEditorModes();
    MindMap *map = mindMap();
    MindMapElement *element = map ? map->selectedElement() : nullptr;
    if (!element)
        return;
    const int type = element->elementType();
    // Groups have no bar; their properties are opened instead.
    if (type == ElementTypeGroup) {
        map->editProperties();
        return;
    }
    if (type != ElementTypeNode && type != ElementTypeCrossLink && type != ElementTypeParentRelation &&
        type != ElementTypeImage && type != ElementTypeText)
        return;
    if (!m_actionBarFactory)
        return;
    // A reference into the map, so the window made below is stored for the next element of this
    // type. If the window was deleted elsewhere the pointer is null and a new one is made.
    QPointer<QWidget> &popup = m_actionBarPopups[type];
    if (!popup)
        popup = new CanvasActionBarWindow(this);
    QWidget *bar = popup;
    // The factory receives the bar as parent and may answer the widget it made last time, which is
    // then kept, or a new one.
    QWidget *content = m_actionBarFactory(type, element, bar);
    // Whatever the factory made here before and does not answer again goes.
    for (QWidget *earlier : bar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (earlier != content)
            delete earlier;
    if (!content)
        return;
    // The bar is its content's size: a content laid out by hand has no size hint of its own, and a
    // window of no size is never shown.
    content->setParent(bar);
    content->move(0, 0);
    // A size the content has already set wins; the hint is asked for only when width or height is
    // not positive.
    QSize size = content->size();
    if (size.isEmpty())
        size = content->sizeHint();
    content->resize(size);
    content->show();
    bar->resize(size);
    // The bar may name where it points (a line's bar points at the line's point).
    QRectF bounds = element->bounds();
    if (const QVariant popupBounds = content->property("elementPopupBounds");
        popupBounds.isValid() && !popupBounds.toRectF().isNull())
        bounds = popupBounds.toRectF();
    // Room for the bar above the element: the canvas scrolls at once when there is none.
    QRectF anchor = mapRectToViewRect(bounds);
    // An element whose top is at 30 and a bar 60 high give 30 - 80 = -50, so the canvas scrolls by
    // -50. With the top then at 80 the bar covers 20 to 80. The anchor is mapped again because the
    // scroll moved the element.
    const double d = anchor.y() - (bar->height() + 20.0);
    if (d < 0) {
        scrollBy(0, d);
        anchor = mapRectToViewRect(bounds);
    }
    // Centred over the element with its lower edge on the element's top: centre 300 and width 120
    // give x 240.
    QPoint at = mapToGlobal(QPoint(int(std::round(anchor.center().x() - bar->width() / 2.0)),
                                   int(std::round(anchor.top() - bar->height()))));
    // Kept inside the screen's available area.
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // QRect::right() is the last pixel inside, hence the + 1: an area from 0 to 1919 and a bar
        // 200 wide allow x up to 1720. The inner max keeps the upper bound from falling below the
        // lower one, which std::clamp does not permit; a bar wider than the screen starts at its
        // left edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - bar->width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - bar->height())));
    }
    bar->move(at);
    m_actionBar = bar;
    bar->show();
    setFocus(Qt::OtherFocusReason);
}

void MindMapEditor::closeDatePicker() {
    if (m_datePickerPopover) {
        QWidget *popover = m_datePickerPopover;
        m_datePickerPopover = nullptr;
        popover->close();
        // Deletion is deferred because this can run inside the picker's own callback, through
        // popoverDatePicked. Closing already schedules it by way of WA_DeleteOnClose, and a second
        // deleteLater does no harm.
        popover->deleteLater();
    }
}

// Reached from the notification observer as well as by direct call. Does nothing without a map, a
// selected node or a factory.
void MindMapEditor::invokeDatePicker() {
    MindMap *map = mindMap();
    if (!map)
        return;
    cancelEditorModes();
    MindMapNode *node = map->selectedNode();
    if (!node || !m_datePickerFactory)
        return;
    // Scrolled before the node's bounds are mapped below, so the popover is placed by the final
    // position.
    scrollSelectedElementVisible();
    const QDateTime initial = node->hasDate() ? node->date() : QDateTime::currentDateTime();
    closeDatePicker();
    auto *popover = new QFrame(this, Qt::Popup);
    popover->setObjectName(QStringLiteral("datePickerPopover"));
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(popover);
    // The callback is handed to the factory's widget, so it checks that the canvas still exists
    // before using it.
    QPointer<MindMapEditor> self(this);
    auto picked = [self](const QDateTime &date) {
        if (self)
            self->popoverDatePicked(date);
    };
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_datePickerFactory(initial, picked));
    m_datePickerPopover = popover;
    const QRect bounds = mapRectToViewRect(node->bounds()).toAlignedRect();
    // The popover has its real size only after this, and the placement below depends on it.
    popover->adjustSize();
    // Below the topic, or above it where the screen has no room below: OK and Clear stay reachable.
    const QRect anchor(mapToGlobal(bounds.topLeft()), bounds.size());
    const QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
    // With no screen known, a wide area around the topic stands in, so that the placement has room
    // on all sides.
    const QRect area = shown ? shown->availableGeometry() : anchor.adjusted(-4000, -4000, 4000, 4000);
    popover->move(popupPlacement(popover->size(), anchor, area, false, 4));
    popover->show();
}

void MindMapEditor::popoverDatePicked(const QDateTime &date) {
    // The picker is put away before the date is applied, so the map changes with no popover left
    // over it.
    closeDatePicker();
    cancelEditorModes();
    if (mindMap())
        mindMap()->applyDate(date);
}

// ---- checkbox -------------------------------------------------------------------------------------------

bool MindMapEditor::handleCheckboxClick(MindMapNode *node, const QPointF &mapPoint) {
    MindMap *map = mindMap();
    // False means the click was not used here; on the other paths the method answers true.
    if (isReadOnly() || !map || !node)
        return false;
    // toggleCheckedState takes no node, so the clicked one has to be the selection before it is
    // called; the menu entries below also go by the selection.
    map->setSelectedElement(node);
    if (node->checkboxMode() == CheckboxCheck) {
        map->toggleCheckedState();
        return true;
    }
    // Built afresh for each click, unlike the context menus, so a filler can fit the entries to
    // the map's present state.
    delete m_checkboxMenu;
    m_checkboxMenu = new QMenu(this);
    m_checkboxMenu->setObjectName(QStringLiteral("checkboxSetupMenu"));
    if (m_checkboxMenuFiller) {
        // A filler replaces the four built-in entries altogether.
        m_checkboxMenuFiller(m_checkboxMenu, map);
    } else {
        const struct {
            const char *key;
            CheckboxMode mode;
        } modes[] = {{"canvas_menu_no_checkbox", CheckboxNone},
                     {"canvas_menu_checkbox", CheckboxCheck},
                     {"canvas_menu_progress", CheckboxProgress},
                     {"canvas_menu_rollup_progress", CheckboxRollUpProgress}};
        for (const auto &m : modes) {
            QAction *a = m_checkboxMenu->addAction(localizedString(QString::fromLatin1(m.key)));
            // Copied out of the table, which is gone by the time the entry is triggered.
            const CheckboxMode mode = m.mode;
            connect(a, &QAction::triggered, this, [this, mode] {
                if (MindMap *map = mindMap()) {
                    // The selection is read when the entry is chosen, and the progress is carried
                    // over: a node at 40 keeps 40 in the new mode. With no node selected, 0 is
                    // passed.
                    MindMapNode *n = map->selectedNode();
                    map->applyCheckedState(mode, n ? n->progress() : 0);
                }
            });
        }
    }
    // The point goes from map to view to screen coordinates. popup returns at once, so the click
    // is reported as handled while the menu is still open.
    m_checkboxMenu->popup(mapToGlobal(MindMapViewer::mapToViewSpace(mapPoint).toPoint()));
    return true;
}

} // namespace quorvix
