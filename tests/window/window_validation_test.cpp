// The editor window's rule table over a made-up state: every row's
// condition, and for menu items the tick, title and visibility it gives.
#include <gtest/gtest.h>

#include "platform/string_table.h"
#include "window/shell/window_validation.h"

using namespace quorvix;

namespace {

// An editable map with a topic selected and the canvas focused, in a local-store map
// (capabilities 6: copies and map links).
WindowValidationState editableTopic() {
    // Each test takes its own copy of this and changes single fields, so a change to a default
    // here shifts the expected values in all four tests.
    WindowValidationState state;
    state.mapEnabled = true;
    state.elementType = 1;
    state.topicSelected = true;
    state.canvasFirst = true;
    // The value is a bit set: 6 is 2 + 4, so the bit 1 used by the cloud test further down is off
    // here.
    state.capabilities = 6;
    state.providerTitle = QStringLiteral("Cloudy");
    // The canvas stands in as a function that agrees to every action but one. That lets a row
    // which passes the question on be told from a row which answers by itself: zoomIn is expected
    // enabled and zoomActualSize disabled.
    state.canvasAnswer = [](UIValidator &item) { return item.action() != QLatin1String("zoomActualSize"); };
    state.canCreateMapFromSelection = [](const QString &) { return true; };
    // The map claims addChildNode alone and gives the same value as handled flag and as answer. An
    // action which neither the rows nor this function know, such as noSuchCommand, is therefore
    // expected to end up disabled.
    state.mapAnswer = [](UIValidator &item, bool *handled) {
        *handled = item.action() == QLatin1String("addChildNode");
        return *handled;
    };
    return state;
}

// What one validation left behind. The two optionals keep "not set" apart from "set to false", a
// difference the toolbar checks depend on.
struct Item {
    bool enabled;
    std::optional<bool> hidden;
    std::optional<bool> ticked;
    QString title;
};

// Runs one action through the rules with a validator of its own, so nothing set for one item can
// reach the next. The tag matters only to rows that compare it with the state, such as the
// auto-focus modes.
Item validate(const char *action, const WindowValidationState &state, bool menuItem = true, qint64 tag = 0) {
    UIValidator item(QString::fromLatin1(action), tag);
    item.setIsMenuItem(menuItem);
    // A marker title, so that a row which sets its own title gives a visibly different result.
    item.setTitle(QStringLiteral("as built"));
    // The call fills the validator as well as answering, so the other values are read only after
    // it.
    const bool enabled = validateWindowItem(item, state);
    return {enabled, item.hidden(), item.state(), item.title()};
}

} // namespace

TEST(WindowValidation, TheRowsDecideInOrder) {
    const WindowValidationState base = editableTopic();
    // One change to the base state and the enabled answers expected after it.
    struct Case {
        const char *name;
        std::function<void(WindowValidationState &)> change;
        std::vector<std::pair<const char *, bool>> enabled;
    };
    // A case lists only the actions that matter to its change. "a buffered link", for example,
    // sets one flag and expects pasteLink to go from the disabled answer of the first case to
    // enabled.
    const std::vector<Case> cases = {
        {"editable topic, canvas focused",
         [](WindowValidationState &) {},
         {{"sendEmailMessage", true},
          {"openDocument", true},
          {"changeStyleSheet", true},
          {"pickTextColor", true},
          {"pickFillColor", true},
          {"applyPreset", true},
          {"pickStrokeColor", true},
          {"addDiagramLink", true},
          {"copyLink", true},
          {"pasteLink", false},
          {"zoomIn", true},
          {"zoomActualSize", false},
          {"showNotePanel", true},
          {"mindMapFromSelection", true},
          {"addChildNode", true},
          {"noSuchCommand", false},
          {"toggleFullScreen", false}}},
        {"focus in a text field",
         [](WindowValidationState &s) { s.canvasFirst = false; },
         {{"pickTextColor", false},
          {"fontSizeSelected", false},
          {"pickFillColor", false},
          {"applyPreset", false},
          {"pickStrokeColor", false},
          {"addDiagramLink", false},
          {"copyLink", false},
          {"mindMapFromSelection", false},
          {"linkedMindMapFromSelection", false},
          {"zoomIn", true},
          {"zoomOut", true},
          {"showStyleInspectorPanel", true},
          {"hideInspectorPanel", true},
          {"showMapSearchbar", true}}},
        {"read-only map",
         [](WindowValidationState &s) { s.mapReadOnly = true; },
         {{"changeStyleSheet", false},
          {"pickTextColor", false},
          {"addDiagramLink", false},
          {"autoFocusSelected", true},
          {"toggleAFIncludeCrossLinkedNodes", true},
          {"showMapSearchbar", true},
          {"showBrainstormBar", true}}},
        {"a buffered link", [](WindowValidationState &s) { s.linkBuffered = true; }, {{"pasteLink", true}}},
        {"a free text",
         [](WindowValidationState &s) { s.elementType = 16, s.topicSelected = false; },
         {{"pickTextColor", true},
          {"pickFillColor", true},
          {"pickStrokeColor", false},
          {"applyPreset", true},
          {"addDiagramLink", false}}},
        {"a group border",
         [](WindowValidationState &s) { s.elementType = 32, s.topicSelected = false; },
         {{"pickTextColor", false}, {"pickFillColor", true}, {"pickStrokeColor", true}}},
        {"a cross link",
         [](WindowValidationState &s) { s.elementType = 2, s.topicSelected = false; },
         {{"pickFillColor", false}, {"pickStrokeColor", true}, {"addPresetFromSelection", true}}},
        {"no map",
         [](WindowValidationState &s) { s.mapEnabled = false; },
         {{"sendEmailMessage", false},
          {"focusEditor", false},
          {"autoFocusDisabled", false},
          {"openDocument", true},
          {"invokeMindMapStyle", true}}},
        {"a cloud with every capability",
         [](WindowValidationState &s) { s.capabilities = 31; },
         {{"exportToCloud", true}, {"addCloudDocumentLink", true}, {"addImageFromCloud", true}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy for each case keeps the changes from adding up. Otherwise mapReadOnly from
        // the third case would still hold in "a free text", where pickTextColor has to be enabled.
        WindowValidationState state = base;
        c.change(state);
        // EXPECT rather than ASSERT: a wrong row is reported with its action and the remaining
        // rows still run.
        for (const auto &[action, expected] : c.enabled)
            EXPECT_EQ(validate(action, state).enabled, expected) << action;
    }
}

TEST(WindowValidation, ProviderCapabilitiesShowAndHideTheCloudItems) {
    const WindowValidationState local = editableTopic(); // capabilities 6
    // Comparing with a filled optional fails both when the row sets false and when it sets
    // nothing.
    EXPECT_EQ(validate("addCloudDocumentLink", local).hidden, std::optional<bool>(true));
    EXPECT_EQ(validate("addImageFromCloud", local).hidden, std::optional<bool>(true));
    EXPECT_EQ(validate("exportToCloud", local).hidden, std::optional<bool>(true));
    // Being shown is separate from being enabled: pasteLink is visible here although no link is
    // buffered and the first table expects it disabled.
    for (const char *action : {"addDiagramLink", "copyLink", "pasteLink"})
        EXPECT_EQ(validate(action, local).hidden, std::optional<bool>(false)) << action;
    // A toolbar item gets the enabled state only.
    EXPECT_FALSE(validate("exportToCloud", local, false).hidden);

    // The value replaces 6 instead of adding to it, so the export item appears and copyLink
    // disappears in the same state.
    WindowValidationState cloud = local;
    cloud.capabilities = 1;
    const Item exportItem = validate("exportToCloud", cloud);
    EXPECT_TRUE(exportItem.enabled);
    EXPECT_EQ(exportItem.hidden, std::optional<bool>(false));
    // Only the provider's name is looked for, which leaves the wording around it free to change or
    // be translated.
    EXPECT_TRUE(exportItem.title.contains(QStringLiteral("Cloudy"))) << exportItem.title.toStdString();
    EXPECT_EQ(validate("copyLink", cloud).hidden, std::optional<bool>(true));
}

TEST(WindowValidation, AutoFocusItemsAreTickedByTheCanvasMode) {
    WindowValidationState state = editableTopic();
    state.autoFocusMode = 2;
    state.includeCrossLinkedNodes = true;
    // The tick comes from comparing the item's tag with autoFocusMode: with mode 2, tag 2 is
    // ticked and tag 1 is explicitly unticked.
    EXPECT_EQ(validate("autoFocusChildren", state, true, 2).ticked, std::optional<bool>(true));
    EXPECT_EQ(validate("autoFocusSelected", state, true, 1).ticked, std::optional<bool>(false));
    // No tag is passed for this one; its tick follows includeCrossLinkedNodes.
    EXPECT_EQ(validate("toggleAFIncludeCrossLinkedNodes", state).ticked, std::optional<bool>(true));
    EXPECT_FALSE(validate("autoFocusSelected", state, false, 1).ticked); // toolbar segments: no tick
    EXPECT_EQ(validate("toggleFullScreen", state).hidden, std::optional<bool>(true));
}

TEST(WindowValidation, ScreenModeItemsAreRetitledOrHidden) {
    struct Mode {
        quint64 mode;
        // full-screen editing, presentation, slide show: shown (and its title) or hidden
        const char *fullScreen;
        const char *presentation;
        const char *slideShow;
    };
    // A null title means the item must be hidden. Mode 0 offers all three ways in; each other mode
    // keeps just its own item, retitled as the way out.
    const Mode modes[] = {
        {0, "editor_menu_full_screen_edit_mode", "editor_menu_full_screen_read_only",
         "action_start_slideshow"},
        {1, "action_exit_full_screen_mode", nullptr, nullptr},
        {2, nullptr, "action_exit_full_screen_mode", nullptr},
        {3, nullptr, nullptr, "action_stop_slideshow"},
    };
    for (const Mode &m : modes) {
        SCOPED_TRACE(m.mode);
        WindowValidationState state = editableTopic();
        state.editorMode = m.mode;
        // Pairs each action with its column of the table, so one loop checks all twelve
        // combinations.
        const std::pair<const char *, const char *> rows[] = {{"toggleFullScreenMode", m.fullScreen},
                                                              {"togglePresentationMode", m.presentation},
                                                              {"toggleSlideShow", m.slideShow}};
        for (const auto &[action, title] : rows) {
            const Item item = validate(action, state);
            // A single condition drives both checks: an item with a title must be enabled and
            // shown, one without must be disabled and hidden.
            EXPECT_EQ(item.enabled, title != nullptr) << action;
            EXPECT_EQ(item.hidden, std::optional<bool>(title == nullptr)) << action;
            // The title of a hidden item is left unchecked, as there is no key to look up.
            if (title) {
                EXPECT_EQ(item.title, localizedString(QString::fromLatin1(title))) << action;
            }
        }
    }
    // The slide show: the menu item starts it without slides, the toolbar button needs one.
    WindowValidationState state = editableTopic();
    EXPECT_TRUE(validate("toggleSlideShow", state).enabled);
    EXPECT_FALSE(validate("toggleSlideShow", state, false).enabled);
    state.slideCount = 1;
    EXPECT_TRUE(validate("toggleSlideShow", state, false).enabled);
    // With the count back at 0, only the running show can enable the button, which is needed then
    // to stop it.
    state.editorMode = 3;
    state.slideCount = 0;
    EXPECT_TRUE(validate("toggleSlideShow", state, false).enabled);
}
