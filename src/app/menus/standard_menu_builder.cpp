/*
 * Appends ready-made groups of items to a menu supplied by the caller. Each builder lists pairs of
 * string key and action name, and a shared helper turns them into localized items and separators.
 * Nothing is cleared first, so building twice into one menu doubles its entries.
 */
#include "app/menus/standard_menu_builder.h"

#include <QMenu>

#include "platform/string_table.h"
#include "window/kit/menu_action.h"

namespace quorvix {

namespace {

struct Item {
    const char *key; // null: a separator
    const char *action;
};

// The null check here covers the builders, which pass their menu on untested.
void append(QMenu *menu, std::initializer_list<Item> items) {
    if (!menu)
        return;
    for (const Item &item : items) {
        // A separator has no action name either, so the key must be tested before both are
        // converted.
        if (!item.key)
            menu->addSeparator();
        else
            addMenuAction(menu, localizedString(QString::fromLatin1(item.key)),
                          QString::fromLatin1(item.action));
    }
}

} // namespace

void StandardMenuBuilder::buildLinkMenu(QMenu *menu) {
    append(menu, {{"hyperlink_link_mindmap", "addDiagramLink"},
                  {"action_link_to_document", "addCloudDocumentLink"},
                  {"action_link_to_webpage", "addURLLink"},
                  {"hyperlink_link_contact", "addContactLink"},
                  {nullptr, nullptr},
                  {"hyperlink_link_copy_link", "copyLink"},
                  {"hyperlink_link_paste_link", "pasteLink"},
                  {nullptr, nullptr},
                  {"action_remove_link", "clearHyperlink"}});
}

void StandardMenuBuilder::buildImageMenu(QMenu *menu, bool addTools) {
    append(menu, {{"action_add_image_in_topic", "invokeEmbeddedImagePicker"},
                  {"action_clear_image_in_topic", "clearEmbeddedImage"},
                  {nullptr, nullptr},
                  {"action_add_image", "addUnlinkedImage"},
                  {"action_add_linked_image", "addCustomImage"},
                  {nullptr, nullptr},
                  {"action_add_topic_with_image", "addImageAsTopic"}});
    // The tools bring their own leading separator, so leaving them out leaves no stray line at the
    // end: 7 entries without them, 10 with them.
    if (addTools)
        append(menu, {{nullptr, nullptr},
                      {"action_lock_position", "toggleImagePositionLocked"},
                      {"action_extract_images_from_mindmap", "unembedFullSizeImages"}});
}

// Uses the same string keys as the main menu's "Show Branch Border" and "Add Group Border", but
// reads the string tables directly, so MenuTranslator::setLocalizer has no effect here.
void StandardMenuBuilder::buildHullMenu(QMenu *menu) {
    append(menu,
           {{"action_show_branch_border", "toggleShowHull"}, {"action_add_group_border", "addNodeGroup"}});
}

void StandardMenuBuilder::buildCalendarMenu(QMenu *menu) {
    append(menu, {{"action_export_to_reminders", "exportToReminders"},
                  {"action_export_to_calendar", "exportToCalendar"},
                  {"action_export_to_ics", "exportToIcs"}});
}

} // namespace quorvix
