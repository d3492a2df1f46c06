/*
 * Builds the main menu tree from tables whose rows give a title, a command, shortcuts and a tag.
 * The menus are added in display order, and a helper turns each row into a separator or a command
 * item, with the small key type accepting a standard key, a single sequence or nothing. The
 * English titles double as lookup keys for the builder that completes the bar, and some submenus
 * are left empty here for other code to fill. Commands are plain names; nothing here runs them.
 */
#include "app/menus/main_menu_layout.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "platform/string_table.h"
#include "window/kit/menu_action.h"

namespace quorvix {

namespace {

// A shortcut, or every binding of a standard key (Redo is Ctrl+Y and Ctrl+Shift+Z, Zoom In Ctrl++ and
// Ctrl+=).
struct Keys {
    // The constructors are left implicit so that a table row can name a standard key or a sequence
    // directly. A row that names neither gets this empty list, and so no shortcut.
    Keys() = default;
    // The bindings depend on the platform, and the list may be empty. Extra keys are appended, so
    // the platform's own binding stays first, the one Qt shows in the menu: Redo bound to
    // Ctrl+Shift+Z alone becomes Ctrl+Shift+Z, Ctrl+Y.
    Keys(QKeySequence::StandardKey key) : list(QKeySequence::keyBindings(key)) {
        // Some desktops bind Back to Backspace as well, the key that deletes in the canvas and
        // the lists: a window-wide shortcut would take it from them and leave the map.
        if (key == QKeySequence::Back)
            list.removeAll(QKeySequence(Qt::Key_Backspace));
        // Redo answers Ctrl+Y too where the desktop binds it to Ctrl+Shift+Z alone.
        if (key == QKeySequence::Redo && !list.contains(QKeySequence(Qt::CTRL | Qt::Key_Y)))
            list.append(QKeySequence(Qt::CTRL | Qt::Key_Y));
        // Zoom In answers Ctrl+= too, the key + shares where it takes Shift, as Zoom Out's Ctrl+-
        // takes none.
        if (key == QKeySequence::ZoomIn && !list.contains(QKeySequence(Qt::CTRL | Qt::Key_Equal)))
            list.append(QKeySequence(Qt::CTRL | Qt::Key_Equal));
    }
    // An empty sequence adds nothing to the list. That makes QKeySequence() the placeholder for
    // rows that need a tag but no shortcut, such as Strike Through with tag 4.
    Keys(const QKeySequence &key) {
        if (!key.isEmpty())
            list.append(key);
    }
    QList<QKeySequence> list;
};

// An aggregate, so the order of the members is the order of the values in a table row, and
// trailing ones may be left out: {"Cut", "cut"} would mean no shortcut and tag 0. For a separator
// only the title is read.
struct Entry {
    const char *title; // null: a separator
    const char *action;
    Keys keys = Keys();
    qint64 tag = 0;
};

// The new menu goes to the current end of its parent, which also owns it. Its place therefore
// depends on where the call stands between the add calls for the same parent.
QMenu *submenu(QMenu *parent, const char *title) {
    QMenu *menu = parent->addMenu(QString::fromUtf8(title));
    return menu;
}

// Appends the rows in order, so one menu can be filled by several calls with submenus made in
// between. Titles are read as UTF-8 because some hold an ellipsis character. The item is created
// with an empty sequence, since that parameter takes just one, and then gets the full list of its
// shortcuts.
void add(QMenu *menu, std::initializer_list<Entry> entries) {
    for (const Entry &entry : entries) {
        if (!entry.title)
            menu->addSeparator();
        else
            addMenuAction(menu, QString::fromUtf8(entry.title), QString::fromLatin1(entry.action),
                          QKeySequence(), entry.tag)
                ->setShortcuts(entry.keys.list);
    }
}

// Gives a fixed sequence, ctrl(Qt::Key_E) being Ctrl+E, which is not looked up among the
// platform's standard bindings as a StandardKey is.
QKeySequence ctrl(int key) {
    return QKeySequence(Qt::CTRL | key);
}

QKeySequence ctrlShift(int key) {
    return QKeySequence(Qt::CTRL | Qt::SHIFT | key);
}

} // namespace

// Expects a bar without these menus: a second call would append a second set. MainMenuBuilder
// compares several of the titles below letter by letter while they are still English, so a title
// changed here has to be changed there too, or its menu is not found.
void buildEnglishMainMenu(QMenuBar *bar) {
    // The application menu: on this desktop it stays first, without the
    // services and the hide commands.
    QMenu *app = bar->addMenu(QStringLiteral("Quorvix"));
    // The application name inside these titles is a marker: the builder later replaces "Quorvix"
    // in the direct items of this menu with the name from the bundle information.
    add(app, {{"About Quorvix…", "orderFrontStandardAboutPanel"},
              {nullptr, nullptr},
              {"Preferences", "showPreferencesPanel", QKeySequence::Preferences},
              {nullptr, nullptr},
              {"Work Offline", "toggleUserOffline"},
              {"Connect Dropbox…", "toggleDropboxConnection"},
              {"Connect Nextcloud…", "toggleNextcloudConnection"},
              {"Connect Nutstore…", "toggleNutstoreConnection"},
              {"Connect OneDrive…", "toggleOneDriveConnection"},
              {"Connect Google Drive…", "toggleGoogleDriveConnection"},
              {nullptr, nullptr},
              {"Quit Quorvix", "terminate", QKeySequence::Quit}});
    // By default Qt guesses an item's role from its text, which will not work for every
    // translation. The explicit role does not depend on the title, but this search does, so it has
    // to run while the title is English.
    for (QAction *item : app->actions())
        if (item->text() == QLatin1String("Quit Quorvix"))
            item->setMenuRole(QAction::QuitRole);

    QMenu *file = bar->addMenu(QStringLiteral("File"));
    // The table stops after one row because the next title is put together at run time, while a
    // row holds only a pointer to a literal.
    add(file, {{"New", "newDocument", QKeySequence::New}});
    // Generated titles are already in the user's language.
    addMenuAction(file, localizedString(QStringLiteral("action_new_mindmap_from_template")) + QChar(0x2026),
                  QStringLiteral("newDocumentFromTemplate"), ctrlShift(Qt::Key_N));
    add(file, {{"Open…", "openDocument", QKeySequence::Open}});
    QMenu *recent = submenu(file, "Open Recent");
    // Left empty here. EditorMainMenu looks for this object name after translation and fills the
    // menu each time it is about to open, so both places must use the same name.
    recent->setObjectName(QStringLiteral("recentFilesMenu"));
    // Close has no shortcut here because the standard Close key sits on Close Window in the Window
    // menu. Qt triggers neither of two enabled actions that share a shortcut in one window, so a
    // key may be used only once across these tables.
    add(file, {{"Show Mind Maps…", "toggleMindMapExplorer", ctrlShift(Qt::Key_M)},
               {nullptr, nullptr},
               {"Close", "closeDocument"},
               {"Save", "saveDocument", QKeySequence::Save},
               {"Save All", "saveAllDocuments", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S)},
               {"Revert to Saved", "revertDocumentToSaved"},
               {nullptr, nullptr},
               {"Import", "importLocalMindMap", ctrlShift(Qt::Key_I)},
               {"Import pdf bookmarks", "importPdfBookmarks"}});

    QMenu *map = bar->addMenu(QStringLiteral("Mind Map"));
    // Map and outline commands share a letter, with Shift for the outline: Ctrl+E exports the map
    // and Ctrl+Shift+E the outline. Add to Templates must stay a direct item of this menu, since
    // the builder may remove it by command name and does not look into submenus for it.
    add(map, {{"Duplicate", "duplicateDocument", ctrlShift(Qt::Key_D)},
              {"New Map from selection", "mindMapFromSelection"},
              {"New Linked Map from selection", "linkedMindMapFromSelection"},
              {nullptr, nullptr},
              {"Mind Map Info", "showMindMapInfo", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I)},
              {"Back", "navigateBackward", QKeySequence::Back},
              {"Delete Mind Map", "deleteMindMap"},
              {nullptr, nullptr},
              {"Export Mind Map", "exportDocument", ctrl(Qt::Key_E)},
              {"Export Mind Map to Cloud", "exportToCloud"},
              {"Export Outline", "exportOutline", ctrlShift(Qt::Key_E)},
              {"Mail Mind Map", "sendEmailMessage"},
              {"Add to Templates", "addToTemplates"}});
    // Stays empty until the builder fills it. The builder looks for this title among the direct
    // items of Mind Map, so moving the submenu deeper would leave it empty.
    submenu(map, "Calendar");
    add(map, {{nullptr, nullptr},
              {"Print Mind Map", "printDocument", QKeySequence::Print},
              {"Print Outline", "printOutline", ctrlShift(Qt::Key_P)}});

    QMenu *edit = bar->addMenu(QStringLiteral("Edit"));
    // The two delete commands carry no shortcut. A key given here would work across the whole
    // window, the effect that is avoided for Backspace in the Back binding above.
    add(edit, {{"Undo", "undo", QKeySequence::Undo},
               {"Redo", "redo", QKeySequence::Redo},
               {nullptr, nullptr},
               {"Cut", "cut", QKeySequence::Cut},
               {"Copy", "copy", QKeySequence::Copy},
               {"Copy as Image", "copyAsImage"},
               {"Copy as Outline", "copyAsOutline"},
               {"Copy Branch as Image", "copySelectionAsImage"},
               {"Copy Branch as Outline", "copySelectionAsOutline"},
               {"Paste", "paste", QKeySequence::Paste},
               {"Paste as Central Theme", "pasteAsCentralTheme"},
               {"Paste Text as List", "pasteTextAsList", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_V)},
               {"Delete", "delete"},
               {"Delete Single Topic", "deleteAlt"},
               {nullptr, nullptr}});
    // The variable cannot be called add: that name would hide the helper used on the next line.
    QMenu *addMenu = submenu(edit, "Add");
    add(addMenu, {{"Add Child Topic", "addChildNode"},
                  {"Add Sibling Topic", "addSiblingNode"},
                  {"Insert Sibling Topic", "insertSiblingNode"},
                  {"Insert Topic", "insertNode"},
                  {"Add Central Theme", "addCentralTheme"},
                  {"Add Label", "addText"},
                  {"Add Cross Link", "addCrossLink"},
                  {"Add Group Border", "addNodeGroup"}});
    add(edit, {{"Make Main Central Theme", "makeMainCentralTheme"},
               {nullptr, nullptr},
               {"Edit Text", "editText"},
               {"Properties", "editProperties"},
               {"Default Word Wrap", "applyDefaultWordWrap"},
               // The Style menu's copy of this item is left out of that menu.
               {"Clear Customization", "clearStyleCustomization"},
               {nullptr, nullptr}});
    // Link Topic, and Image further down, are placeholders. The builder finds them by title among
    // Edit's direct items and generates their content; under another title they would stay empty
    // and a warning would be logged.
    submenu(edit, "Link Topic");
    add(edit, {{"Select Icon…", "showIconPickerPanel"}});
    submenu(edit, "Image");
    // The checkbox submenu is made by the builder on this item.
    add(edit, {{"Topic Check boxes", "setupCheckboxes"},
               {"Set Date…", "showDatePickerPanel"},
               {"Show Branch Border", "toggleShowHull"},
               {nullptr, nullptr}});
    // Unlike the placeholders above, this submenu is complete as built here. The builder still
    // captures it by its title, for expansionMenu().
    QMenu *expansion = submenu(edit, "Collapse / Expand");
    add(expansion, {{"Collapse", "collapse"},
                    {"Collapse children", "collapseChildren"},
                    {"Full collapse", "fullCollapse"},
                    {nullptr, nullptr},
                    {"Expand", "expand"},
                    {"Expand children", "expandChildren"},
                    {"Full expand", "fullExpand"}});
    QMenu *hideShow = submenu(edit, "Hide / Show");
    add(hideShow, {{"Hide", "hideSelected"},
                   {"Hide children", "hideChildren"},
                   {"Full hide", "fullHide"},
                   {nullptr, nullptr},
                   {"Show", "showSelected"},
                   {"Show children", "showChildren"},
                   {"Full show", "fullShow"}});
    add(edit, {{"Layout", "changeLayoutMode"}});
    QMenu *reorder = submenu(edit, "Reorder");
    add(reorder, {{"Order Backward", "orderElementBackward"},
                  {"Order Forward", "orderElementForward"},
                  {"Order Up in Hierarchy", "orderUpSelectedNode"},
                  {"Order Down in Hierarchy", "orderDownSelectedNode"}});
    // The title, with its spaces and slash, is also the key under which submenu() and
    // copySubmenu() return this menu.
    QMenu *rotate = submenu(edit, "Rotate / Flip");
    add(rotate, {{"Rotate 90 Right", "rotate90CW"},
                 {"Rotate 90 Left", "rotate90CCW"},
                 {"Rotate 180", "rotate180"},
                 {nullptr, nullptr},
                 {"Flip Horizontal", "flipBranchHorizontal"},
                 {"Flip Vertical", "flipBranchVertical"}});
    add(edit, {{nullptr, nullptr},
               {"Search Mind Map…", "showMapSearchbar", QKeySequence::Find},
               {"Brainstorm…", "showBrainstormBar"}});
    QMenu *spelling = submenu(edit, "Spelling");
    // A row has no field for a check state, so the two toggles are added just like the plain
    // command above them.
    add(spelling, {{"Check Mind Map Now", "checkSpellingOfMindMap"},
                   {"Check Spelling While Typing", "toggleContinuousSpellChecking"},
                   {"Correct Spelling Automatically", "toggleAutomaticSpellingCorrection"}});

    QMenu *style = bar->addMenu(QStringLiteral("Style"));
    // The builder takes Custom Color… and Clear Customization out again, by command name. It
    // removes the first match among the direct items, so neither may move into a submenu.
    add(style, {{"Element Style", "showStyleInspectorPanel"},
                {"Mind Map Style", "editMindMapStyle"},
                {"Custom Color…", "orderFrontColorPanel"},
                {"Clear Customization", "clearStyleCustomization"},
                {"Clear manually adjusted path", "clearPathCustomization"},
                {"Toggle Cross Link Styled as Hierarchy", "toggleCrossLinkStyledAsHierarchy"},
                {nullptr, nullptr}});
    QMenu *font = submenu(style, "Font");
    // The four aspects send one command and differ only by tag, 1, 2, 4 and 8. Another aspect
    // needs a tag of its own, or a lookup by command and tag would return the earlier item. The
    // tag comes after the keys, so Strike Through has to fill the key column with an empty
    // sequence.
    add(font, {{"Change Fonts", "changeGlobalFonts"},
               {nullptr, nullptr},
               {"Bold", "toggleFontStyleAspect", QKeySequence::Bold, 1},
               {"Italic", "toggleFontStyleAspect", QKeySequence::Italic, 2},
               {"Strike Through", "toggleFontStyleAspect", QKeySequence(), 4},
               {"Underline", "toggleFontStyleAspect", QKeySequence::Underline, 8},
               {"Superscript", "superscript"},
               {"Subscript", "subscript"},
               {"Remove Formatting", "removeFormatting"}});
    // Paste Style is on Ctrl+Alt+P; Ctrl+Alt+V already belongs to Paste Text as List in the Edit
    // menu.
    add(style, {{nullptr, nullptr},
                {"Copy Style", "copyStyle", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C)},
                {"Paste Style", "pasteStyle", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P)},
                {"Select Style", "showStyleSelectorPanel"}});

    QMenu *select = bar->addMenu(QStringLiteral("Select"));
    // Two commands here differ by one letter: selectAllTexts belongs to the labels item,
    // selectAllText to the last one. The standard Select All key goes to the topics.
    add(select, {{"Select all Topics", "selectAllNodes", QKeySequence::SelectAll},
                 {"Select all Relations", "selectAllRelations"},
                 {"Select all Cross Links", "selectAllCrossLinks"},
                 {"Select all Images", "selectAllImages"},
                 {"Select all Labels", "selectAllTexts"},
                 {nullptr, nullptr},
                 {"Select Search Matches", "selectSearchMatches"},
                 {"Select all Text", "selectAllText"}});

    QMenu *view = bar->addMenu(QStringLiteral("View"));
    // Show Icons, Show Style Sheets and Show Style send commands that also appear in the Edit or
    // Style menu. A lookup by command name returns the earlier item, while the shortcut is on the
    // one here. Ctrl+1 to Ctrl+6 follow the order of the panels; Ctrl+0 and Ctrl+9 are used by the
    // Zoom menu.
    add(view, {{"Full Screen Editing", "toggleFullScreenMode", QKeySequence::FullScreen},
               {"Presentation Mode", "togglePresentationMode"},
               {"Start Slide Show", "toggleSlideShow"},
               {nullptr, nullptr},
               {"Toggle Toolbar", "toggleToolbarShown"},
               {"Customize Toolbar…", "runCustomizationPalette"},
               {"Toggle Style Toolbar", "toggleStyleToolbar", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T)},
               {"Open in New Window", "openInAssistantEditor"},
               {nullptr, nullptr},
               {"Hide Inspector", "hideInspectorPanel"},
               {"Show Outline", "showOutlinerPanel", ctrl(Qt::Key_1)},
               {"Show Note", "showNotePanel", ctrl(Qt::Key_2)},
               {"Show Icons", "showIconPickerPanel", ctrl(Qt::Key_3)},
               {"Show Style Sheets", "showStyleSelectorPanel", ctrl(Qt::Key_4)},
               {"Show Style", "showStyleInspectorPanel", ctrl(Qt::Key_5)},
               {"Show Slides", "showSlidesPanel", ctrl(Qt::Key_6)},
               {nullptr, nullptr},
               {"Focus Editor", "focusEditor", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_0)}});

    QMenu *zoom = bar->addMenu(QStringLiteral("Zoom"));
    // Shift turns a zoom key into its centering counterpart: Ctrl+0 is 100% and Ctrl+Shift+0
    // centers the map, Ctrl+9 fits the contents and Ctrl+Shift+9 centers the selected element. The
    // last row gives no tag and so gets 0, the same as Auto Focus Disabled; the command name, not
    // the tag alone, tells them apart.
    add(zoom, {{"Zoom In", "zoomIn", QKeySequence::ZoomIn},
               {"Zoom Out", "zoomOut", QKeySequence::ZoomOut},
               {"Zoom 100%", "zoomActualSize", ctrl(Qt::Key_0)},
               {"Zoom Contents", "zoomContents", ctrl(Qt::Key_9)},
               {nullptr, nullptr},
               {"Center Map", "scrollMapToCenter", ctrlShift(Qt::Key_0)},
               {"Center Selected Element", "scrollSelectedElementToCenter", ctrlShift(Qt::Key_9)},
               {nullptr, nullptr},
               // The auto-focus modes (tag: the mode), the lock on the selected branches (4) and the option.
               {"Auto Focus Disabled", "autoFocusDisabled", QKeySequence(), 0},
               {"Auto Focus Selection", "autoFocusSelected", QKeySequence(), 1},
               {"Auto Focus Selection and Children", "autoFocusChildren", QKeySequence(), 2},
               {"Auto Focus Selected Branch", "autoFocusBranch", QKeySequence(), 3},
               {nullptr, nullptr},
               {"Lock Auto Focus on Selected Branch", "autoFocusLockBranch", QKeySequence(), 4},
               {"Include Cross Linked Topics", "toggleAFIncludeCrossLinkedNodes"}});

    // Window commands: maximise, minimise, close and raise.
    QMenu *window = bar->addMenu(QStringLiteral("Window"));
    // Close Window sends performClose, a different command from the File menu's closeDocument, and
    // it is the one that holds the standard Close key.
    add(window, {{"Zoom Window", "performZoom"},
                 {"Minimize Window", "performMiniaturize", ctrl(Qt::Key_M)},
                 {"Close Window", "performClose", QKeySequence::Close},
                 {nullptr, nullptr},
                 {"Arrange in Front", "arrangeInFront"},
                 {"Bring All to Front", "bringAllToFront"}});

    QMenu *help = bar->addMenu(QStringLiteral("Help"));
    // Two rows send showEditorQuickHelp. Only the first has the help key, as the same key on both
    // would be ambiguous, and it is also the one a lookup by command finds.
    add(help, {{"Show Help", "showEditorQuickHelp", QKeySequence::HelpContents},
               {nullptr, nullptr},
               {"Home page", "showHomePage"},
               {"Frequently Asked Questions", "showFAQ"},
               {"Mind Map Editor Help", "showEditorQuickHelp"},
               {"YouTube Channel", "gotoYouTubeChannel"},
               {nullptr, nullptr},
               {"Send Feedback", "sendFeedback"}});
}

} // namespace quorvix
