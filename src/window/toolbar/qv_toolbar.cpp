/*
 * Builds the items of an editor window's toolbar from string identifiers and keeps the user's
 * choice of them in the user defaults. loadConfiguration reads the stored list, or the default
 * one, filters it, drops the old items and inserts new ones, which makeItem creates with their
 * segments, menus and targets. Insertion and removal pass through toolbarWillAddItem and
 * toolbarDidRemoveItem, which track the zoom, search and inspector items and tell the window
 * controller about them. m_items and m_itemActions run in parallel, one entry per inserted item,
 * so they must change together. The subclass at the end supplies the lists and starts the first
 * load.
 */
#include "window/toolbar/qv_toolbar.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSet>

#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "window/kit/menu_action.h"
#include "window/kit/segmented_control.h"
#include "window/kit/standard_menus.h"
#include "window/kit/toolbar_item.h"
#include "window/kit/window_images.h"
#include "window/shell/editor_window_controller.h"
#include "window/shell/editor_window_document.h"
#include "window/toolbar/map_search_field.h"
#include "window/toolbar/toolbar_customization_dialog.h"

namespace quorvix {

namespace I = EditorToolbarItemIdentifier;

namespace {

// U+200E, an invisible character with strong left-to-right direction. It leads the percentages
// made here, so that they begin left to right in a right-to-left interface too.
const QChar LeftToRightMark(0x200E);

// The literals for one toolbar segment, gathered so that makeItem can describe a segment in a
// single line. The strings are Latin-1 and toolTip is a key of the string table, not the text
// shown.
struct SegmentSpec {
    const char *image;
    const char *systemName;
    ActionResponder *target;
    const char *action;
    const char *toolTip;
};

// Turns the literals into a kit segment. The tool tip is looked up when the segment is made, so an
// existing segment keeps the text it was given.
std::shared_ptr<ToolbarSegment> segment(const SegmentSpec &spec) {
    return ToolbarSegment::toolbarSegment(
        windowImage(QString::fromLatin1(spec.image), QString::fromLatin1(spec.systemName)), spec.target,
        QString::fromLatin1(spec.action), text(spec.toolTip));
}

// One line of a segment menu. The title is a string table key, while the action is the command
// name sent as it stands.
struct MenuEntry {
    const char *title; // null: a separator
    const char *action;
    qint64 tag = 0;
};

// A segment menu whose items send their commands along the window's chain.
QMenu *segmentMenu(QWidget *parent, std::initializer_list<MenuEntry> entries, bool systemFont = false) {
    auto *menu = new ToolbarSegmentMenu(QString(), parent);
    // Entries are added in the order given, and the null title is tested first because a separator
    // has no key to look up.
    for (const MenuEntry &entry : entries) {
        if (!entry.title)
            menu->addSeparator();
        else
            addMenuAction(menu, text(entry.title), QString::fromLatin1(entry.action), QKeySequence(),
                          entry.tag);
    }
    // Asked for by the add and auto focus menus; the zoom menu, built by hand, sets the same font
    // itself.
    if (systemFont)
        menu->setFont(QApplication::font());
    return menu;
}

} // namespace

// ---- QvToolbar ----------------------------------------------------------------------------------

QvToolbar::QvToolbar(EditorWindowController *controller, const QString &identifier, QWidget *parent)
    : QToolBar(parent), m_editorController(controller), m_identifier(identifier) {
    // The identifier serves as object name here and as the defaults key in loadConfiguration. No
    // items are made yet: the lists of allowed and default items are pure virtual in this class,
    // so the subclass has to call loadConfiguration from its own constructor.
    setObjectName(identifier);
    setWindowTitle(text("toolbar_title"));
    setMovable(false);
    setFloatable(false);
    // Icons with labels; the window's own context menu offers the customisation.
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu lives on the stack, which works because exec blocks until it closes. The click
    // position is local to the toolbar and must be mapped to the screen for exec.
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        menu.addAction(text("toolbar_customization_dialog_title"), this, &QvToolbar::runCustomizationPalette);
        menu.exec(mapToGlobal(at));
    });
}

// The pointers are cleared directly and not through setSearchItem or setZoomItem, since those
// would call the controller while the toolbar is being torn down.
QvToolbar::~QvToolbar() {
    m_editorController = nullptr;
    m_searchItem = nullptr;
    m_zoomItem = nullptr;
    m_inspectorTabBarItem = nullptr;
}

// Null once the controller has been destroyed, because the member is a QPointer; callers have to
// check.
EditorWindowController *QvToolbar::editorController() const {
    return m_editorController;
}

// Wraps makeItem so that an item without a palette label of its own shows its toolbar label in the
// customisation dialog. Branches of makeItem therefore pass a palette label just where the two
// texts differ or both are wanted explicitly.
ToolbarItem *QvToolbar::itemForItemIdentifier(const QString &identifier, bool willBeInserted) {
    ToolbarItem *item = makeItem(identifier, willBeInserted);
    if (item && item->paletteLabel().isEmpty())
        item->setPaletteLabel(item->label());
    return item;
}

// Compares the identifier with each known one and builds the matching item. The item has no
// parent: insertItem hands it to the toolbar, while the dialog deletes its copy after reading it.
// Menus are parented to the item or its control and go with it. Without a controller there is no
// target or router to wire to, so nothing is made.
ToolbarItem *QvToolbar::makeItem(const QString &identifier, bool willBeInserted) {
    EditorWindowController *window = m_editorController;
    if (!window)
        return nullptr;
    const bool assistant = window->isAssistantEditor();
    // Two kinds of target: win sends a segment's command straight to the window, while the null
    // chain leaves the receiver to be found along the responder chain.
    ActionResponder *win = window;
    ActionResponder *chain = nullptr;
    // Builds an item from its segments and labels it. Without a paletteLabel the palette text
    // stays unset, and itemForItemIdentifier copies the label into it.
    auto segmented = [&](const ToolbarSegments &segments, const char *label,
                         const char *paletteLabel = nullptr) {
        auto *item = new SegmentedToolbarItem(identifier, segments);
        item->setLabel(text(label));
        if (paletteLabel)
            item->setPaletteLabel(text(paletteLabel));
        return item;
    };
    // Hangs a menu on the segment at index, counted from 0, and registers it with the window's
    // router, which the menu's commands need to reach their receivers. Menus are filled before
    // this call, so the router is given the complete menu.
    auto attach = [&](SegmentedToolbarItem *item, int index, QMenu *menu) {
        item->segmentedControl()->setMenu(menu, index);
        window->router().attachMenu(menu, true);
    };

    // The explorer and its search are not offered in the assistant's window. The lists of the
    // subclass leave them out there as well, and the two places must agree.
    if (identifier == I::MindMaps) {
        if (assistant)
            return nullptr;
        return segmented(
            {segment({"left_sidebar", "", win, "toggleMindMapExplorer", "action_show_mindmap_explorer"})},
            "mindmaps_title");
    }
    if (identifier == I::SearchMindMaps) {
        if (assistant)
            return nullptr;
        auto *item = new ToolbarItem(identifier);
        item->setLabel(text("action_search"));
        item->setPaletteLabel(text("action_search"));
        auto *field = new MapSearchField;
        field->setToolTip(text("action_search"));
        field->setMinimumWidth(40);
        field->setMaximumWidth(200);
        field->setFixedWidth(180);
        // searchBar() finds the field again by casting this view to QLineEdit, so whatever is set
        // here has to derive from it.
        item->setView(field);
        return item;
    }
    if (identifier == I::AddMindMap) {
        // A click on the segment sends newDocument to the window; the same command leads the menu,
        // followed by the other ways to make a map.
        auto *item = segmented({segment({"create_document", "", win, "newDocument", "action_new_mindmap"})},
                               "mindmap_mindmap", "action_new_mindmap");
        attach(item, 0,
               segmentMenu(item, {{"action_new_mindmap", "newDocument"},
                                  {"map_list_clone_map_condensed", "duplicateDocument"},
                                  {"editor_menu_map_from_selection", "mindMapFromSelection"},
                                  {"editor_menu_linked_map_from_selection", "linkedMindMapFromSelection"}}));
        return item;
    }
    if (identifier == I::SaveMindMap)
        return segmented({segment({"save", "", chain, "saveDocument", "action_save_document"})},
                         "action_save_document");
    if (identifier == I::ExportCommands) {
        auto *item = segmented({segment({"share", "square.and.arrow.up", chain, "printDocument",
                                         "editor_menu_share_condensed"})},
                               "editor_menu_share_condensed");
        QMenu *menu = segmentMenu(item, {{"editor_menu_share", "sendEmailMessage"},
                                         {nullptr, nullptr},
                                         {"editor_menu_print_mindmap", "printDocument"},
                                         {"editor_menu_print_outline", "printOutline"},
                                         {nullptr, nullptr},
                                         {"action_export_mindmap", "exportDocument"},
                                         {"action_export_outline", "exportOutline"},
                                         {nullptr, nullptr}});
        // The last separator of the list above sets this submenu apart. Its content comes from the
        // shared standard menus, and it is filled before the whole menu is attached.
        QMenu *calendar = menu->addMenu(text("menu_group_calendar_title"));
        StandardMenus::instance().buildCalendarMenu(calendar);
        attach(item, 0, menu);
        return item;
    }
    if (identifier == I::NavigateMindMap) {
        auto back =
            segment({"go_back", "chevron.backward", chain, "navigateBackward", "navigation_history_title"});
        // A click goes back; pressing and holding opens the recent maps.
        back->setHandleMenu(false);
        auto *item = segmented({back}, "editor_menu_history_condensed", "navigation_history_title");
        // The history menu belongs to the document, so a window without one gets a plain back
        // button. It is set directly, without the attach helper, so the router is not given it
        // here.
        if (EditorWindowDocument *document = window->editorDocument())
            if (QMenu *history = document->makeHistoryMenu(item->segmentedControl()))
                item->segmentedControl()->setMenu(history, 0);
        return item;
    }
    if (identifier == I::UndoCommands)
        return segmented({segment({"undo", "arrow.uturn.backward", chain, "undo", "editor_menu_undo"}),
                          segment({"redo", "arrow.uturn.forward", chain, "redo", "editor_menu_redo"})},
                         "editor_menu_undo");
    if (identifier == I::AddCommands) {
        auto *item = segmented({segment({"add", "plus", chain, "", "action_add_topic"})}, "action_add",
                               "action_add_topic");
        // The final true selects the application font for this menu.
        attach(item, 0,
               segmentMenu(item,
                           {{"node_editor_add_child_topic", "addChildNode"},
                            {"action_add_sibling_topic", "addSiblingNode"},
                            {"editor_menu_insert_node", "insertNode"},
                            {"insert_sibling_topic", "insertSiblingNode"},
                            {"action_add_central_theme", "addCentralTheme"}},
                           true));
        return item;
    }
    if (identifier == I::DeleteNode)
        return segmented({segment({"delete", "trash", chain, "delete", "action_delete"})}, "action_delete");
    if (identifier == I::ClipboardCommands)
        return segmented({segment({"cut", "scissors", chain, "cut", "topic_menu_cut"}),
                          segment({"copy", "doc.on.doc", chain, "copy", "action_copy"}),
                          segment({"paste", "doc.on.clipboard", chain, "paste", "action_paste"})},
                         "actions_category_clipboard");
    if (identifier == I::RearrangeSubtree)
        return segmented({segment({"layout", "", chain, "changeLayoutMode", "action_layout"})},
                         "action_layout");
    if (identifier == I::Zoom) {
        auto zoom = segment({"zoom", "", win, "zoomFactorSelected", "editor_menu_zoom"});
        // Sized for the widest percentage, then showing the current one.
        zoom->setLabel(QStringLiteral("888%"));
        auto *item = segmented({zoom}, "editor_menu_zoom");
        // Stands until setZoomFactorText replaces it. That method reaches just the item tracked as
        // m_zoomItem, so the dialog's copy keeps 100%.
        item->segmentedControl()->setLabel(0, LeftToRightMark + QStringLiteral("%1%").arg(100));
        auto *menu = new ToolbarSegmentMenu(QString(), item);
        // One command serves all steps and the tag carries the percentage: the entry for 150 reads
        // "150%" and sends zoomFactorSelected with tag 150. A new step needs nothing but its
        // number in this list.
        for (const int percent : {20, 30, 40, 50, 60, 70, 80, 100, 120, 150, 200})
            addMenuAction(menu, LeftToRightMark + QStringLiteral("%1%").arg(percent),
                          QStringLiteral("zoomFactorSelected"), QKeySequence(), percent);
        menu->addSeparator();
        addMenuAction(menu, text("editor_menu_zoom_contents"), QStringLiteral("zoomContents"));
        menu->setFont(QApplication::font());
        attach(item, 0, menu);
        return item;
    }
    if (identifier == I::AutoFocus) {
        auto *item = segmented({segment({"auto_focus", "target", win, "", "editor_menu_auto_focus"})},
                               "editor_menu_auto_focus_condensed", "editor_menu_auto_focus");
        // The five modes have their own commands and the tags 0 to 4. The toggle after the
        // separator keeps the default tag 0, the same as the disabled mode, so the command name
        // tells those two apart and the tag does not.
        attach(item, 0,
               segmentMenu(item,
                           {{"auto_focus_disabled", "autoFocusDisabled", 0},
                            {"auto_focus_selection", "autoFocusSelected", 1},
                            {"auto_focus_selection_plus_children", "autoFocusChildren", 2},
                            {"auto_focus_selected_branch", "autoFocusBranch", 3},
                            {"auto_focus_lock_selected_branch", "autoFocusLockBranch", 4},
                            {nullptr, nullptr},
                            {"auto_focus_include_cross_linked_topics", "toggleAFIncludeCrossLinkedNodes"}},
                           true));
        return item;
    }
    if (identifier == I::Brainstorm)
        return segmented(
            {segment({"idea", "lightbulb", win, "showBrainstormBar", "action_show_brainstorm_bar"})},
            "action_show_brainstorm_bar", "action_show_brainstorm_bar");
    if (identifier == I::CustomizeToolbar) {
        // The target is the toolbar itself, which answers this one command through
        // respondsToAction and performAction below.
        auto *item =
            segmented({segment({"customize", "", this, "runCustomizationPalette", "action_customize"})},
                      "action_customize");
        // The lowest priority given here; the inspector's tab bar has the highest, 1000.
        item->setVisibilityPriority(-1000);
        return item;
    }
    if (identifier == I::DiagramLink) {
        auto *item = segmented({segment({"page_link", "link", chain, "", "link_options_dialog_title"})},
                               "doc_link_dialog_link_button");
        auto *menu = new ToolbarSegmentMenu(QString(), item);
        StandardMenus::instance().buildLinkMenu(menu);
        attach(item, 0, menu);
        return item;
    }
    if (identifier == I::Icon) {
        // Five segments in one item. The menus below are attached by position: 1 is the picture, 2
        // the checkboxes and 4 the branch border, while 0 and 3 have none. Inserting or moving a
        // segment means renumbering those calls.
        auto *item =
            segmented({segment({"add_text", "", chain, "addText", "topic_menu_add_label"}),
                       segment({"picture", "", chain, "", "action_add_image"}),
                       segment({"check_boxes", "", chain, "setupCheckboxes", "topic_menu_topic_checkboxes"}),
                       segment({"calendar", "", chain, "showDatePickerPanel", "action_set_date"}),
                       segment({"hull_16", "", chain, "toggleShowHull", "action_show_branch_border"})},
                      "mindmap_topic");
        auto *images = new ToolbarSegmentMenu(QString(), item);
        StandardMenus::instance().buildImageMenu(images, false);
        attach(item, 1, images);
        auto *checkboxes = new ToolbarSegmentMenu(QString(), item);
        StandardMenus::instance().initCheckboxSetupMenu(checkboxes);
        attach(item, 2, checkboxes);
        auto *hull = new ToolbarSegmentMenu(QString(), item);
        StandardMenus::instance().buildHullMenu(hull);
        attach(item, 4, hull);
        return item;
    }
    if (identifier == I::InspectorTabBar) {
        auto *item = new ToolbarItem(identifier);
        item->setLabel(text("inspector_title"));
        item->setPaletteLabel(text("inspector_title"));
        // The flag is the reverse of willBeInserted: false for the bar that goes into the toolbar,
        // true for the copy the customisation dialog asks for.
        item->setView(window->buildInspectorTabBar(!willBeInserted));
        item->setVisibilityPriority(1000);
        return item;
    }
    // Reached by unknown identifiers and also by spaces and separators, which loadConfiguration
    // creates directly as plain ToolbarItem objects.
    return nullptr;
}

QStringList QvToolbar::itemIdentifiers() const {
    QStringList identifiers;
    for (const QPointer<ToolbarItem> &item : m_items)
        if (item)
            identifiers << item->itemIdentifier();
    return identifiers;
}

// Null entries are skipped, so the pointers returned can be used without a check at the time of
// the call.
QList<ToolbarItem *> QvToolbar::items() const {
    QList<ToolbarItem *> list;
    for (const QPointer<ToolbarItem> &item : m_items)
        if (item)
            list << item;
    return list;
}

// Returns the first match. Ordinary items are unique after loadConfiguration, but spaces may
// repeat, and then the leftmost in order is found.
ToolbarItem *QvToolbar::itemWithIdentifier(const QString &identifier) const {
    for (const QPointer<ToolbarItem> &item : m_items)
        if (item && item->itemIdentifier() == identifier)
            return item;
    return nullptr;
}

// Filters the identifiers into kept before touching the toolbar, then rebuilds it from them. It
// can be called repeatedly, since each run replaces all items.
void QvToolbar::loadConfiguration() {
    // The stored configuration is outside input: only allowed items, each once.
    const QVariant stored = UserDefaults::standardUserDefaults().objectForKey(m_identifier);
    // The defaults apply when nothing is stored. A stored list that is valid but empty is
    // respected and leaves the toolbar empty.
    QStringList identifiers = stored.isValid() ? stored.toStringList() : toolbarDefaultItemIdentifiers();
    const QStringList allowed = toolbarAllowedItemIdentifiers();
    QStringList kept;
    QSet<QString> seen;
    for (const QString &identifier : std::as_const(identifiers)) {
        // Spaces and separators pass even if the allowed list lacks them, and may repeat. With
        // Zoom, Zoom, Space, Space and an unknown name stored, kept becomes Zoom, Space, Space.
        if (!allowed.contains(identifier) && !ToolbarItem::isStandardItem(identifier))
            continue;
        if (!ToolbarItem::isStandardItem(identifier) && seen.contains(identifier))
            continue;
        seen.insert(identifier);
        kept << identifier;
    }
    // The old items go first: this empties both lists and lets go of the tracked items, which the
    // insertions below set again.
    removeAllItems();
    // An identifier for which the factory returns null is passed over, so the toolbar may hold
    // fewer items than kept.
    for (const QString &identifier : std::as_const(kept))
        if (ToolbarItem *item = ToolbarItem::isStandardItem(identifier)
                                    ? new ToolbarItem(identifier)
                                    : itemForItemIdentifier(identifier, true))
            insertItem(item);
}

// Stores the list as given and then reloads it, so a choice made in the dialog passes the same
// filter as a configuration from an earlier run. The write must come before the reload, which
// reads it back.
void QvToolbar::setItemIdentifiers(const QStringList &identifiers) {
    UserDefaults::standardUserDefaults().setObject(m_identifier, identifiers);
    loadConfiguration();
    if (m_editorController)
        m_editorController->setNeedsUpdate();
}

// Takes over a non-null item and appends it to the toolbar. A separator is a native toolbar
// action, so its item is discarded; any other item becomes a widget, with a flexible space
// stretching and a fixed space 16 pixels wide.
void QvToolbar::insertItem(ToolbarItem *item) {
    const QString &identifier = item->itemIdentifier();
    QAction *action = nullptr;
    if (identifier == ToolbarItem::SeparatorItemIdentifier) {
        action = addSeparator();
        item->deleteLater();
        item = nullptr;
    } else {
        if (identifier == ToolbarItem::FlexibleSpaceItemIdentifier)
            item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        else if (identifier == ToolbarItem::SpaceItemIdentifier)
            item->setFixedWidth(16);
        action = addWidget(item);
    }
    // Both lists grow on every path, with a null item for a separator, because removeAllItems
    // pairs them by index.
    m_items.append(item);
    m_itemActions.append(action);
    // The item is already in the toolbar and in m_items when the tracking runs, so the controller
    // can look it up from within the calls that follow.
    if (item)
        toolbarWillAddItem(item);
}

// Takes every item and action out of the toolbar and leaves both lists empty.
void QvToolbar::removeAllItems() {
    for (int i = 0; i < m_items.size(); ++i) {
        if (ToolbarItem *item = m_items[i]) {
            // Comes before the deletion, so that the controller gives up the search field while it
            // still exists.
            toolbarDidRemoveItem(item);
            item->hide();
            // Deferred because the request can come from one of these items: the customise button
            // opens the dialog, and accepting it ends here while that button's click is still
            // being handled. Until the deletion the item is merely hidden.
            item->deleteLater();
        }
        removeAction(m_itemActions[i]);
        // An entry without an item, such as a separator, has no widget behind it, so its action is
        // deleted here.
        if (m_items[i].isNull())
            delete m_itemActions[i];
    }
    m_items.clear();
    m_itemActions.clear();
}

// Recognises the three items the window works with by their identifiers and records them; others
// need no tracking.
void QvToolbar::toolbarWillAddItem(ToolbarItem *item) {
    if (!item)
        return;
    const QString &identifier = item->itemIdentifier();
    if (identifier == I::Zoom)
        setZoomItem(item);
    else if (identifier == I::InspectorTabBar) {
        // Recorded before the sync, so that inspectorTabBar() already returns the new bar when the
        // controller asks for it.
        setInspectorTabBarItem(item);
        if (m_editorController)
            m_editorController->syncInspectorTabBar();
    } else if (identifier == I::SearchMindMaps)
        setSearchItem(item);
}

// Compares pointers, not identifiers, so removing an item that is not the tracked one leaves the
// tracked one in place.
void QvToolbar::toolbarDidRemoveItem(ToolbarItem *item) {
    if (!item)
        return;
    if (item == m_zoomItem)
        setZoomItem(nullptr);
    else if (item == m_inspectorTabBarItem)
        setInspectorTabBarItem(nullptr);
    else if (item == m_searchItem)
        setSearchItem(nullptr);
}

// Hands the controller the item's field, or null when the item is gone. The member is set first
// because searchBar() reads it.
void QvToolbar::setSearchItem(ToolbarItem *item) {
    m_searchItem = item;
    if (m_editorController)
        m_editorController->setSearchBar(searchBar());
}

// The controller is notified after the change, so that a newly inserted item can receive the
// current zoom text. Removal notifies too, with no item left to show it.
void QvToolbar::setZoomItem(ToolbarItem *item) {
    m_zoomItem = item;
    if (m_editorController)
        m_editorController->zoomFactorChangedNotification();
}

void QvToolbar::setInspectorTabBarItem(ToolbarItem *item) {
    m_inspectorTabBarItem = item;
}

// Does nothing while the zoom item is not in the toolbar: the cast of a null pointer gives null.
// The text replaces the label of segment 0, the item's sole segment.
void QvToolbar::setZoomFactorText(const QString &zoomText) {
    auto *item = qobject_cast<SegmentedToolbarItem *>(m_zoomItem.data());
    if (item && item->segmentedControl())
        item->segmentedControl()->setLabel(0, zoomText);
}

// Null without a search item, and also if its view is not a line edit.
QLineEdit *QvToolbar::searchBar() const {
    return m_searchItem ? qobject_cast<QLineEdit *>(m_searchItem->view()) : nullptr;
}

SegmentedControl *QvToolbar::inspectorTabBar() const {
    return m_inspectorTabBarItem ? qobject_cast<SegmentedControl *>(m_inspectorTabBarItem->view()) : nullptr;
}

// Skips the work for a hidden toolbar; validateItems runs regardless.
void QvToolbar::validateVisibleItems() {
    if (isVisible())
        validateItems();
}

void QvToolbar::validateItems() {
    for (const QPointer<ToolbarItem> &item : std::as_const(m_items))
        if (item)
            item->validate();
}

// Plain items and null entries fail the cast and are passed over. The items themselves stay in the
// toolbar.
void QvToolbar::dropTargetReferences() {
    for (const QPointer<ToolbarItem> &item : std::as_const(m_items))
        if (auto *segmented = qobject_cast<SegmentedToolbarItem *>(item.data()))
            segmented->dropTargetReferences();
}

// Blocks until the dialog closes. By then an accepted choice has already been stored and the items
// rebuilt, so no item pointer obtained earlier should be used afterwards.
void QvToolbar::runCustomizationPalette() {
    ToolbarCustomizationDialog dialog(this, window());
    dialog.exec();
}

// Must name the same commands as performAction, otherwise a command would be claimed and then
// ignored, or not be offered to the toolbar at all.
bool QvToolbar::respondsToAction(const QString &action) const {
    return action == QLatin1String("runCustomizationPalette");
}

// Customising does not depend on any state of the document or the window, so the command stays
// enabled.
bool QvToolbar::validateUserInterfaceItem(UIValidator &) {
    return true;
}

void QvToolbar::performAction(const QString &action, qint64, QAction *) {
    if (action == QLatin1String("runCustomizationPalette"))
        runCustomizationPalette();
}

// ---- QvProToolbar -------------------------------------------------------------------------------

const QString QvProToolbar::MainToolbarIdentifier =
    QStringLiteral("com.FenwrightLabs.QvrWindowController.Toolbar6");
// Differs from the main window's identifier, so the two kinds of window keep separate
// configurations. As it is the defaults key, a changed value would leave the saved toolbar unread.
const QString QvProToolbar::AssistantToolbarIdentifier =
    QStringLiteral("com.fenwrightlabs.AssistantEditorWindow.Toolbar6");

// The identifier is chosen from the parameter because the base class is not built yet; a null
// controller counts as the main window. The load runs in this body, where the overrides of the two
// lists are in effect.
QvProToolbar::QvProToolbar(EditorWindowController *controller, QWidget *parent)
    : QvToolbar(controller,
                controller && controller->isAssistantEditor() ? AssistantToolbarIdentifier
                                                              : MainToolbarIdentifier,
                parent) {
    loadConfiguration();
}

// The set used when nothing is stored and by the dialog's default button. Each entry must also be
// allowed below, or loadConfiguration drops it unless it is a space or separator. The main window
// gets 17 entries, the assistant 15.
QStringList QvProToolbar::toolbarDefaultItemIdentifiers() const {
    QStringList identifiers;
    if (!editorController() || !editorController()->isAssistantEditor())
        identifiers << I::MindMaps << I::SearchMindMaps;
    identifiers << I::AddMindMap << I::SaveMindMap << I::ExportCommands << I::NavigateMindMap
                << ToolbarItem::SpaceItemIdentifier << I::UndoCommands << I::AddCommands << I::DeleteNode
                << I::RearrangeSubtree << ToolbarItem::SpaceItemIdentifier << I::Zoom << I::AutoFocus
                << I::Brainstorm << ToolbarItem::FlexibleSpaceItemIdentifier << I::InspectorTabBar;
    return identifiers;
}

// What loadConfiguration accepts and the dialog offers, in this order. A new ordinary item needs
// an entry here and a branch in makeItem; with the entry alone it appears in the dialog under its
// raw identifier and is not inserted.
QStringList QvProToolbar::toolbarAllowedItemIdentifiers() const {
    QStringList identifiers = {I::AddMindMap,
                               I::SaveMindMap,
                               I::NavigateMindMap,
                               I::UndoCommands,
                               I::AddCommands,
                               I::DeleteNode,
                               I::ClipboardCommands,
                               I::RearrangeSubtree,
                               I::DiagramLink,
                               I::Icon,
                               I::ExportCommands,
                               I::AutoFocus,
                               I::Brainstorm,
                               I::Zoom,
                               I::CustomizeToolbar,
                               ToolbarItem::FlexibleSpaceItemIdentifier,
                               ToolbarItem::SpaceItemIdentifier,
                               ToolbarItem::SeparatorItemIdentifier,
                               I::InspectorTabBar};
    // The same condition as in the default list, so the two explorer items are allowed exactly
    // where they are defaults.
    if (!editorController() || !editorController()->isAssistantEditor())
        identifiers << I::MindMaps << I::SearchMindMaps;
    return identifiers;
}

} // namespace quorvix
