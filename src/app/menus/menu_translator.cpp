/*
 * Replaces the English titles of an already built menu bar or menu by display texts. A fixed table
 * pairs each English title with a string key; constructing a translator resolves the whole table
 * into a hash from title to text, and a recursive walk over the menus looks up each item's current
 * text there and writes the result back. The walk reads and overwrites the same text, so it
 * belongs after the menus are built and after any code that finds them by English title. The
 * source of the texts is shared by the whole process and is read while the hash is being filled.
 */
#include "app/menus/menu_translator.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "platform/string_table.h"

namespace quorvix {

// The English title is the lookup key, so it must be spelled exactly as the menu has it, ellipsis
// included: "Open" and "Open…" are two rows. A title may have only one row, since a later row with
// the same title would replace the earlier one in the hash. String keys may repeat: "Style" and
// "Show Style" both use style_title. A title gets the same text wherever it stands, because the
// lookup knows nothing of the parent menu.
const QList<MenuTranslator::Row> &MenuTranslator::rows() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The third column does not follow the title's own ellipsis: "Preferences" has none but
    // asks for one, while "Save As…" has one but passes false, which leaves the text as the string
    // source gives it.
    static const QList<Row> table = {
        {u"Quorvix", nullptr, false},
        {u"Services", nullptr, false},
        {u"About Quorvix\u2026", "menu_about", true},
        {u"Preferences", "preferences_title", true},
        {u"Work Offline", "action_work_offline", false},
        {u"Connect Dropbox\u2026", "action_connect_dropbox", true},
        {u"Connect Nextcloud\u2026", "action_connect_nextcloud", true},
        {u"Connect Nutstore\u2026", "action_connect_nutstore", true},
        {u"Connect OneDrive\u2026", "action_connect_onedrive", true},
        {u"Connect Google Drive\u2026", "action_connect_gdrive", true},
        {u"Hide Quorvix", "menu_hide_quorvix", false},
        {u"Hide Others", "menu_hide_other_apps", false},
        {u"Show All", "menu_show_all", false},
        {u"Quit Quorvix", "menu_quit_quorvix", false},
        {u"Mind Map", "mindmap_mindmap", false},
        {u"File", "menu_file", false},
        {u"Show Mind Maps\u2026", "action_show_mindmap_explorer", true},
        {u"New", "action_new_mindmap", false},
        {u"Open", "action_open", false},
        {u"Open\u2026", "action_open", true},
        {u"Open Recent", "menu_open_recent_mindmap", false},
        {u"Duplicate", "map_list_clone_map_condensed", false},
        {u"New Map from selection", "editor_menu_map_from_selection", false},
        {u"New Linked Map from selection", "editor_menu_linked_map_from_selection", false},
        {u"Close", "close_button_title", false},
        {u"Save", "action_save_document", false},
        {u"Save\u2026", "action_save_document", true},
        {u"Save As\u2026", "action_save_document_as", false},
        {u"Save All", "action_save_all_documents", false},
        {u"Revert to Saved", "action_revert_to_saved_document", false},
        {u"Mind Map Info", "editor_menu_mindmap_info", true},
        {u"Back", "editor_menu_history_condensed", false},
        {u"Import", "action_import", true},
        {u"Import pdf bookmarks", "action_import_pdf_bookmarks", true},
        {u"Delete Mind Map", "delete_mindmap_dialog_title", true},
        {u"Export Mind Map", "action_export_mindmap", true},
        {u"Export Mind Map to Cloud", "action_export_mindmap_to_cloud", true},
        {u"Export Outline", "action_export_outline", true},
        {u"Mail Mind Map", "editor_menu_share", true},
        {u"Print Mind Map", "editor_menu_print_mindmap", true},
        {u"Print Outline", "editor_menu_print_outline", true},
        {u"Add to Templates", "action_add_to_templates", false},
        {u"Calendar", "menu_group_calendar_title", false},
        {u"Edit", "editor_menu_edit_group", false},
        {u"Add", "action_add", false},
        {u"Add Child Topic", "node_editor_add_child_topic", false},
        {u"Add Sibling Topic", "action_add_sibling_topic", false},
        {u"Insert Sibling Topic", "insert_sibling_topic", false},
        {u"Insert Topic", "editor_menu_insert_node", false},
        {u"Add Central Theme", "action_add_central_theme", false},
        {u"Add Label", "topic_menu_add_label", false},
        {u"Add Cross Link", "action_add_cross_link", false},
        {u"Add Group Border", "action_add_group_border", false},
        {u"Make Main Central Theme", "action_set_main_central_theme", false},
        {u"Undo", "editor_menu_undo", false},
        {u"Redo", "editor_menu_redo", false},
        {u"Cut", "topic_menu_cut", false},
        {u"Copy", "action_copy", false},
        {u"Copy as Image", "action_copy_as_image", false},
        {u"Copy as Outline", "editor_menu_copy_outline", false},
        {u"Copy Branch as Image", "action_copy_branch_as_image", false},
        {u"Copy Branch as Outline", "action_copy_branch_as_outline", false},
        {u"Paste", "action_paste", false},
        {u"Paste as Central Theme", "topic_menu_paste_as_central_theme", false},
        {u"Paste Text as List", "action_paste_text_as_list", false},
        {u"Delete", "action_delete", false},
        {u"Delete Single Topic", "editor_menu_delete_single_topic", false},
        {u"Link Topic", "link_options_dialog_title", false},
        {u"Select Icon", "action_select_icon", true},
        {u"Image", "action_add_image", false},
        {u"Topic Check boxes", "topic_menu_topic_checkboxes", false},
        {u"Set Date", "action_set_date", true},
        {u"Show Branch Border", "action_show_branch_border", false},
        {u"Collapse / Expand", "collapse_menu_title", false},
        {u"Collapse", "undoable_op_collapse", false},
        {u"Collapse children", "collapse_children", false},
        {u"Full collapse", "collapse_full", false},
        {u"Expand", "undoable_op_expand", false},
        {u"Expand children", "expand_children", false},
        {u"Full expand", "expand_full", false},
        {u"Hide / Show", "hide_show_menu_title", false},
        {u"Hide", "action_hide", false},
        {u"Hide children", "hide_children", false},
        {u"Full hide", "hide_full", false},
        {u"Show", "action_show", false},
        {u"Show children", "show_children", false},
        {u"Full show", "show_full", false},
        {u"Layout", "action_layout", false},
        {u"Reorder", "undoable_op_reorder_element", false},
        {u"Order Backward", "topic_menu_order_image_backward", false},
        {u"Order Forward", "topic_menu_order_image_forward", false},
        {u"Order Up in Hierarchy", "action_order_up_in_hierarchy", false},
        {u"Order Down in Hierarchy", "action_order_down_in_hierarchy", false},
        {u"Rotate / Flip", "rotate_flip_title", false},
        {u"Rotate 90 Right", "rotate_90_right", false},
        {u"Rotate 90 Left", "rotate_90_left", false},
        {u"Rotate 180", "rotate_180", false},
        {u"Flip Horizontal", "flip_horizontal", false},
        {u"Flip Vertical", "flip_vertical", false},
        {u"Properties", "action_properties", false},
        {u"Edit Text", "undoable_op_edit_text", false},
        {u"Default Word Wrap", "action_default_word_wrap", false},
        {u"Search Mind Map", "action_search_mind_map", true},
        {u"Brainstorm", "action_show_brainstorm_bar", true},
        {u"Spelling", "spelling_menu_title", false},
        {u"Check Mind Map Now", "action_spell_check_document_now", false},
        {u"Check Spelling While Typing", "option_live_spell_check", false},
        {u"Correct Spelling Automatically", "options_auto_correction", false},
        {u"Style", "style_title", false},
        {u"Element Style", "element_style_single", false},
        {u"Mind Map Style", "map_style_dialog_title", false},
        {u"Custom Color", "relation_style_custom_color", true},
        {u"Clear Customization", "undoable_op_clear_customization", false},
        {u"Clear manually adjusted path", "undoable_op_clear_path_customization", false},
        {u"Toggle Cross Link Styled as Hierarchy", "action_toggle_cross_link_styled_as_hierarchy_relation",
         false},
        {u"Font", "text_style_font", false},
        {u"Change Fonts", "action_change_fonts", true},
        {u"Bold", "node_style_dialog_bold", false},
        {u"Italic", "node_style_dialog_italic", false},
        {u"Strike Through", "node_style_dialog_strike_through", false},
        {u"Underline", "node_style_dialog_underline", false},
        {u"Superscript", "node_style_dialog_superscript", false},
        {u"Subscript", "node_style_dialog_subscript", false},
        {u"Remove Formatting", "typography_remove_formatting", false},
        {u"Copy Style", "editor_menu_copy_style", false},
        {u"Paste Style", "editor_menu_paste_style", false},
        {u"Select Style", "mindmap_style_sheet", true},
        {u"Select", "action_select", false},
        {u"Select all Topics", "action_select_all_topics", false},
        {u"Select all Relations", "action_select_all_relations", false},
        {u"Select all Cross Links", "action_select_all_cross_links", false},
        {u"Select all Images", "action_select_all_images", false},
        {u"Select all Labels", "action_select_all_labels", false},
        {u"Select Search Matches", "action_select_search_matches", false},
        {u"Select all Text", "action_select_search_all_text", false},
        {u"View", "menu_title_view", false},
        {u"Full Screen Editing", "editor_menu_full_screen_edit_mode", false},
        {u"Presentation Mode", "editor_menu_full_screen_read_only", false},
        {u"Start Slide Show", "action_start_slideshow", false},
        {u"Toggle Toolbar", "action_toggle_toolbar", false},
        {u"Customize Toolbar", "toolbar_customization_dialog_title", true},
        {u"Toggle Style Toolbar", "action_toggle_style_toolbar", false},
        {u"Open in New Window", "action_open_in_new_window", false},
        {u"Hide Inspector", "action_hide_inspector", false},
        {u"Show Outline", "outliner_title", false},
        {u"Show Note", "note_title", false},
        {u"Show Icons", "icon_picker_tab_title", false},
        {u"Show Style Sheets", "mindmap_style_sheet", false},
        {u"Show Style", "style_title", false},
        {u"Show Slides", "slideshow_tab_title", false},
        {u"Focus Editor", "action_focus_editor", false},
        {u"Zoom", "editor_menu_zoom", false},
        {u"Zoom In", "editor_menu_zoom_in", false},
        {u"Zoom Out", "editor_menu_zoom_out", false},
        {u"Zoom 100%", "editor_menu_zoom_actual", false},
        {u"Zoom Contents", "editor_menu_zoom_contents", false},
        {u"Center Map", "action_center_mind_map", false},
        {u"Center Selected Element", "action_center_selected_element", false},
        {u"Auto Focus Disabled", "auto_focus_disabled", false},
        {u"Auto Focus Selection", "auto_focus_selection", false},
        {u"Auto Focus Selection and Children", "auto_focus_selection_plus_children", false},
        {u"Auto Focus Selected Branch", "auto_focus_selected_branch", false},
        {u"Lock Auto Focus on Selected Branch", "auto_focus_lock_selected_branch", false},
        {u"Include Cross Linked Topics", "auto_focus_include_cross_linked_topics", false},
        {u"Window", "menu_title_window", false},
        {u"Zoom Window", "action_zoom_window", false},
        {u"Minimize Window", "action_minimize_window", false},
        {u"Close Window", "action_close_window", false},
        {u"Arrange in Front", "action_arrange_window_front", false},
        {u"Bring All to Front", "action_bring_all_windows_to_front", false},
        {u"Help", "editor_menu_help", false},
        {u"Show Help", "help_ad_dialog_help_button", false},
        {u"Home page", "menu_home_page", false},
        {u"Frequently Asked Questions", "editor_menu_help_faq", false},
        {u"Mind Map Editor Help", "menu_mind_map_editor_help", false},
        {u"YouTube Channel", "help_button_youtube_channel", false},
        {u"Send Feedback", "editor_menu_feedback", false},
    };
    return table;
}

namespace {

// Keeps the replacement source in a function-local static, created at first use, so it does not
// depend on the initialization order of other globals. It is returned by reference because
// setLocalizer assigns through it. An empty function means that no replacement is set.
MenuTranslator::Localizer &localizer() {
    static MenuTranslator::Localizer value;
    return value;
}

} // namespace

// Applies to the whole process, not to one translator. A translator that already exists keeps the
// texts it resolved in its constructor; later ones, and direct calls of textForRow, use the new
// source. Passing an empty function brings back the string tables. There is no lock, so a call
// must not overlap with a translation on another thread.
void MenuTranslator::setLocalizer(Localizer value) {
    localizer() = std::move(value);
}

// Two titles can share one string and differ just in the ellipsis: if action_save_document gives
// "Sichern", the row "Save" yields "Sichern" and the row "Save…" yields "Sichern…".
QString MenuTranslator::textForRow(const Row &row) {
    // The row stores no length, so the title must be a null-terminated literal.
    const QString title = QString::fromUtf16(row.title);
    // A row without a key maps its title to itself, so the later lookup succeeds and writes back
    // the same text. The test has to come before the key is converted and looked up.
    if (!row.key)
        return title;
    const QString key = QString::fromLatin1(row.key);
    // The function is tested first because calling an empty std::function throws.
    QString text = localizer() ? localizer()(key) : localizedString(key);
    // Adds the single character U+2026 only where the text does not end with it yet: "Importieren"
    // gains one, "Importieren…" stays as it is. A false flag does not remove an ellipsis that the
    // string brings along.
    if (row.ellipsis && !text.endsWith(QChar(0x2026)))
        text += QChar(0x2026);
    return text;
}

// Resolves the table at once, so a new object is ready for lookups and reflects the text source
// set at this moment.
MenuTranslator::MenuTranslator() {
    initMenuTitles();
}

// Stores finished texts, ellipsis included, so the walk needs one hash lookup per title and no
// further access to the string source.
void MenuTranslator::initMenuTitles() {
    for (const Row &row : rows())
        m_menuTitles.insert(QString::fromUtf16(row.title), textForRow(row));
}

// Builds a new translator for each call, so a localizer set in between takes effect. A null menu
// bar returns before the table is resolved.
void MenuTranslator::translateMainMenu(QMenuBar *menuBar) {
    if (!menuBar)
        return;
    MenuTranslator translator;
    translator.doTranslateMenuBar(menuBar);
}

// For a single menu that is not reached through a parent: the default argument has its own title
// translated too, as no item above it is visited.
void MenuTranslator::translateMainMenu(QMenu *menu) {
    if (!menu)
        return;
    MenuTranslator translator;
    translator.doTranslateMenu(menu);
}

void MenuTranslator::doTranslateMenuBar(QMenuBar *menuBar) {
    // A top-level item and its menu share one title.
    for (QAction *item : menuBar->actions()) {
        // The text is compared as stored, with any mnemonic marker: "&File" would not match the
        // row "File". An item without a row keeps its text, but its submenu is still walked.
        const auto found = m_menuTitles.constFind(item->text());
        if (found != m_menuTitles.constEnd())
            item->setText(*found);
        // Passing false avoids a second lookup of the title just set, which would be replaced
        // again if the translated text happened to equal some other English title.
        if (QMenu *submenu = item->menu())
            doTranslateMenu(submenu, false);
    }
}

// Walks depth first through submenus of any depth. ownTitle is true just for the menu where a walk
// starts; the recursive calls pass false because the item that opens the submenu has been handled
// by then.
void MenuTranslator::doTranslateMenu(QMenu *menu, bool ownTitle) {
    if (ownTitle) {
        const auto found = m_menuTitles.constFind(menu->title());
        if (found != m_menuTitles.constEnd())
            menu->setTitle(*found);
    }
    for (QAction *item : menu->actions()) {
        // Qt stores a section heading as a separator with text, so such headings keep their text.
        if (item->isSeparator())
            continue;
        // If "Zoom In" maps to "Vergrößern", the item changes here once; a second pass would look
        // up "Vergrößern" and, finding no row, leave it.
        const auto found = m_menuTitles.constFind(item->text());
        if (found != m_menuTitles.constEnd())
            item->setText(*found);
        // The item is the submenu's own title: it was looked up once above.
        if (QMenu *submenu = item->menu())
            doTranslateMenu(submenu, false);
    }
}

} // namespace quorvix
