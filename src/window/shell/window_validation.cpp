/*
 * Decides whether a window command's item is enabled and, on the way, sets the title, tick or
 * visibility of menu items. A fixed table pairs groups of action names with a rule, and each rule
 * works from the item and the state passed in. An index from name to row is built from the table
 * on first use; validateWindowItem finds the row through it and runs the rule. Names outside the
 * table go to the state's mapAnswer callback.
 */
#include "window/shell/window_validation.h"

#include <QHash>
#include <QStringList>

#include "base/mind_map_types.h"
#include "platform/string_table.h"
#include "store/object_format.h"
#include "store/provider_type.h"

namespace quorvix {

namespace {

using S = WindowValidationState;

// decide returns whether the item is enabled and may change the item as well. The rows are shared
// by all calls, so a rule should keep nothing between them.
struct Row {
    QStringList actions;
    std::function<bool(UIValidator &, const S &)> decide;
};

// Tests bits: with capabilities 6, a capability of 2 is present (6 & 2 = 2) and one of 1 is not (6
// & 1 = 0).
bool hasCapability(const S &s, ProviderCapability capability) {
    return (s.capabilities & int(capability)) != 0;
}

// A menu item shown only with the provider capability (rows 7, 12, 13, 14).
void hideWithout(UIValidator &item, const S &s, ProviderCapability capability) {
    // Other items are not hidden; the rules that call this return false without the capability,
    // which disables them.
    if (item.isMenuItem())
        item.setHidden(!hasCapability(s, capability));
}

// Rows 17 to 19: a screen mode's item, shown with one title in the normal
// window and another in its own mode, hidden and disabled in the others.
bool modeItem(UIValidator &item, const S &s, quint64 ownMode, const char *normalTitle, const char *ownTitle,
              bool toolbarEnabledInNormal) {
    const bool shown = s.editorMode == EditorModeNormal || s.editorMode == ownMode;
    // A toolbar item keeps its title and visibility. In its own mode it is enabled whatever the
    // flag says, so with slideCount 0 a running slide show can still be stopped, though not
    // started from the toolbar.
    if (!item.isMenuItem())
        return s.editorMode == ownMode || (s.editorMode == EditorModeNormal && toolbarEnabledInNormal);
    // Set in both directions, so an item hidden in one mode comes back in the next.
    item.setHidden(!shown);
    if (shown)
        item.setTitle(text(s.editorMode == ownMode ? ownTitle : normalTitle));
    // The menu item takes no account of toolbarEnabledInNormal: with no slides, toggleSlideShow is
    // still enabled in the menu.
    return shown;
}

const QList<Row> &rows() {
    static const QList<Row> table = {
        // 1
        {{"sendEmailMessage", "zoomFactorSelected", "showMapSearchbar", "showBrainstormBar", "focusEditor"},
         [](UIValidator &, const S &s) { return s.mapEnabled; }},
        // 2: the platform's own full-screen item
        {{"toggleFullScreen"},
         [](UIValidator &item, const S &) {
             if (item.isMenuItem())
                 item.setHidden(true);
             return false;
         }},
        // 3
        {{"openDocument"}, [](UIValidator &, const S &) { return true; }},
        // 4
        {{"changeStyleSheet"}, [](UIValidator &, const S &s) { return s.editable(); }},
        // 5
        {{"autoFocusDisabled", "autoFocusSelected", "autoFocusChildren", "autoFocusBranch",
          "autoFocusLockBranch"},
         [](UIValidator &item, const S &s) {
             // Each item carries its mode as the tag, so the tick moves to the item that matches
             // autoFocusMode.
             if (item.isMenuItem())
                 item.setState(item.tag() == s.autoFocusMode);
             return s.mapEnabled;
         }},
        // 6
        {{"toggleAFIncludeCrossLinkedNodes"},
         [](UIValidator &item, const S &s) {
             if (item.isMenuItem())
                 item.setState(s.includeCrossLinkedNodes);
             return s.mapEnabled;
         }},
        // 7
        {{"exportToCloud"},
         [](UIValidator &item, const S &s) {
             hideWithout(item, s, ProviderCapability::ExportIntoProvider);
             // The title is filled in only when the item is shown; a provider titled "Dropbox"
             // puts that name into the format.
             if (item.isMenuItem() && hasCapability(s, ProviderCapability::ExportIntoProvider))
                 item.setTitle(stringWithObjectFormat(text("action_export_to"), {s.providerTitle}));
             return hasCapability(s, ProviderCapability::ExportIntoProvider);
         }},
        // 8
        {{"pickTextColor", "fontSizeSelected", "toggleItalicFontStyle", "toggleBoldFontStyle",
          "toggleStrikeThroughFontStyle", "toggleUnderlineFontStyle"},
         [](UIValidator &, const S &s) {
             // The type is compared as a whole here, not by bits as in rows 10 and 11.
             return s.canvasFirst && s.editable() &&
                    (s.elementType == ElementTypeNode || s.elementType == ElementTypeText);
         }},
        // 9
        {{"pickFillColor"},
         [](UIValidator &, const S &s) {
             return s.canvasFirst && s.editable() &&
                    (s.elementType == ElementTypeNode || s.elementType == ElementTypeText ||
                     s.elementType == ElementTypeGroup);
         }},
        // 10
        {{"applyPreset", "addPresetFromSelection"},
         [](UIValidator &, const S &s) {
             // 55 is 32 + 16 + 4 + 2 + 1, so a type of 8 alone fails the test.
             return s.canvasFirst && s.editable() && (s.elementType & 55) != 0;
         }},
        // 11
        {{"pickStrokeColor"},
         [](UIValidator &, const S &s) {
             // 39 is 55 without 16, so an element of type 16 can take a preset but not a stroke
             // colour.
             return s.canvasFirst && s.editable() && (s.elementType & 39) != 0;
         }},
        // 12
        {{"addCloudDocumentLink"},
         [](UIValidator &item, const S &s) {
             hideWithout(item, s, ProviderCapability::DocumentLinks);
             return hasCapability(s, ProviderCapability::DocumentLinks) && s.canvasFirst && s.editable() &&
                    s.topicSelected;
         }},
        // 13
        {{"addImageFromCloud"},
         [](UIValidator &item, const S &s) {
             hideWithout(item, s, ProviderCapability::Pictures);
             return hasCapability(s, ProviderCapability::Pictures) && s.canvasFirst && s.editable() &&
                    s.topicSelected;
         }},
        // 14
        {{"addDiagramLink", "copyLink", "pasteLink"},
         [](UIValidator &item, const S &s) {
             hideWithout(item, s, ProviderCapability::MapLinks);
             const bool base = hasCapability(s, ProviderCapability::MapLinks) && s.canvasFirst &&
                               s.editable() && s.topicSelected;
             // Only pasteLink also needs a buffered link. Hiding goes by the capability alone, so
             // with an empty buffer the menu item stays visible but disabled.
             return item.action() == QLatin1String("pasteLink") ? base && s.linkBuffered : base;
         }},
        // 15
        {{"zoomIn", "zoomOut", "zoomActualSize", "scrollMapToCenter", "scrollSelectedElementToCenter",
          "zoomContents"},
         [](UIValidator &item, const S &s) { return s.canvasAnswer && s.canvasAnswer(item); }},
        // 16
        {{"toggleStyleToolbar", "hideInspectorPanel", "showNotePanel", "showIconPickerPanel",
          "showOutlinerPanel", "showStyleSelectorPanel", "showSlidesPanel", "showStyleInspectorPanel",
          "invokeMindMapStyle"},
         [](UIValidator &, const S &) { return true; }},
        // 17
        {{"toggleFullScreenMode"},
         [](UIValidator &item, const S &s) {
             return modeItem(item, s, EditorModeFullScreenEditing, "editor_menu_full_screen_edit_mode",
                             "action_exit_full_screen_mode", true);
         }},
        // 18
        {{"togglePresentationMode"},
         [](UIValidator &item, const S &s) {
             return modeItem(item, s, EditorModePresentation, "editor_menu_full_screen_read_only",
                             "action_exit_full_screen_mode", true);
         }},
        // 19: the toolbar's slide show button needs a slide to start from
        {{"toggleSlideShow"},
         [](UIValidator &item, const S &s) {
             return modeItem(item, s, EditorModeSlideShow, "action_start_slideshow", "action_stop_slideshow",
                             s.slideCount > 0);
         }},
        // 20
        {{"mindMapFromSelection", "linkedMindMapFromSelection"},
         [](UIValidator &item, const S &s) {
             // The callback is tested before it is called, so a state without one just disables
             // both items.
             return s.canvasFirst && s.canCreateMapFromSelection &&
                    s.canCreateMapFromSelection(item.action());
         }},
    };
    return table;
}

const QHash<QString, int> &rowOfAction() {
    static const QHash<QString, int> index = [] {
        QHash<QString, int> map;
        // The first row that names an action wins; a later duplicate is skipped. Indexes start at
        // 0 while the row comments count from 1, so toggleFullScreen of row 2 is stored as 1.
        for (int i = 0; i < rows().size(); ++i)
            for (const QString &action : rows()[i].actions)
                if (!map.contains(action))
                    map.insert(action, i);
        return map;
    }();
    return index;
}

} // namespace

// When this is false, validateWindowItem leaves the action to mapAnswer.
bool isWindowTableAction(const QString &action) {
    return rowOfAction().contains(action);
}

bool validateWindowItem(UIValidator &item, const WindowValidationState &state) {
    // rowOfAction returns a reference to one static hash, so this iterator and constEnd belong
    // together; returning a copy would break the comparison.
    const auto row = rowOfAction().constFind(item.action());
    if (row != rowOfAction().constEnd())
        return rows()[*row].decide(item, state);
    // 21: any other action is the map's when the map knows it.
    bool handled = false;
    // Without a mapAnswer, handled stays false and the item is disabled. An answer of enabled that
    // doesn't also set handled is refused too.
    const bool enabled = state.mapAnswer ? state.mapAnswer(item, &handled) : false;
    return handled && enabled;
}

} // namespace quorvix
