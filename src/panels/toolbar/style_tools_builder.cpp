/*
 * Puts together the segmented controls of the style strip from small tables. buildStyleTools()
 * writes out each group as rows of segment specs, and makeGroup() turns the rows into segments,
 * makes the control and attaches the drop-down menus. A menu is tied to its segment only by the
 * row's position, counted from 0, so a row inserted before it means changing the menu's number
 * too. Picks in the font-size menu go straight to the window controller.
 */
#include "panels/toolbar/style_tools_builder.h"

#include <QAction>
#include <QApplication>
#include <QPointer>

#include "panels/style/element_styling_menu.h"
#include "panels/style/style_images.h"
#include "platform/string_table.h"
#include "window/kit/menu_action.h"
#include "window/kit/segmented_control.h"
#include "window/kit/toolbar_segment.h"
#include "window/shell/editor_window_controller.h"

namespace quorvix {

namespace {

// One row of the strip's table: picture, whether the window controller is the
// target (else the command goes along the chain to the editor document),
// command and tool tip.
struct SegmentSpec {
    const char *picture;
    bool windowTarget;
    const char *action;
    // A key for text(), not the words shown.
    const char *toolTip;
};

SegmentedControlItem *makeGroup(EditorWindowController *window, QWidget *parent,
                                std::initializer_list<SegmentSpec> specs,
                                const QList<std::pair<int, QMenu *>> &menus = {}) {
    ToolbarSegments segments;
    for (const SegmentSpec &spec : specs)
        segments.append(ToolbarSegment::toolbarSegment(styleControlImage(QString::fromLatin1(spec.picture)),
                                                       spec.windowTarget ? window : nullptr,
                                                       QString::fromLatin1(spec.action), text(spec.toolTip)));
    auto *item = new SegmentedControlItem(segments, parent);
    SegmentedControl *control = item->segmentedControl();
    control->setObjectName(QStringLiteral("styleStripGroup"));
    control->setRefusesFirstResponder(true);
    for (const auto &[segment, menu] : menus) {
        // The menus come without a parent, and the control owns them from here on. The flags are
        // passed along because setParent() without them clears the window flags, and the menu
        // would become an embedded child instead of a popup.
        menu->setParent(control, menu->windowFlags());
        control->setMenu(menu, segment);
    }
    control->sizeToFit();
    return item;
}

} // namespace

QList<int> StyleToolsBuilder::fontSizes() {
    QList<int> sizes;
    for (int size = 8; size <= 16; ++size)
        sizes << size;
    // Starts at 18, as 16 is already in. The list has 9 + 7 = 16 sizes, without 17.
    for (int size = 18; size <= 30; size += 2)
        sizes << size;
    return sizes;
}

QMenu *StyleToolsBuilder::makeFontSizeMenu(EditorWindowController *window, QWidget *parent) {
    auto *menu = new QMenu(parent);
    menu->setFont(QApplication::font());
    // The menu may outlive the window controller; a pick then does nothing.
    QPointer<EditorWindowController> target(window);
    for (int size : fontSizes()) {
        // The label starts with a direction mark, so it is not a plain number. The size travels as
        // the action's tag and in the handler's capture instead of being read back from the text.
        QAction *item = menu->addAction(leftToRightMark + QString::number(size));
        setMenuActionTag(item, qint64(size));
        // With the menu as context, the connection ends when the menu is destroyed.
        QObject::connect(item, &QAction::triggered, menu, [target, size, item] {
            if (target)
                target->performAction(QStringLiteral("fontSizeSelected"), size, item);
        });
    }
    return menu;
}

QList<SegmentedControlItem *> StyleToolsBuilder::buildStyleTools(EditorWindowController *window,
                                                                 QWidget *parent) {
    // One source, handed to the border, line style, line width and palette menus below.
    const StylingMapSource map = windowMapSource(window);
    QList<SegmentedControlItem *> items;
    items << makeGroup(window, parent,
                       {{"star", true, "applyPreset", "action_apply_style_preset"},
                        {"star_add", true, "addPresetFromSelection", "style_preset_add_as_preset"}});
    // Menu 0 belongs to the alignment segment and 5 to the text size one; the four toggles between
    // them have none. The size menu is made without a parent because makeGroup() gives it one.
    items << makeGroup(
        window, parent,
        {{"align_center_16", false, "changeTextAlignment", "node_style_text_alignment"},
         {"text_bold", true, "toggleBoldFontStyle", "node_style_dialog_bold"},
         {"text_italic", true, "toggleItalicFontStyle", "node_style_dialog_italic"},
         {"text_strikethrough", true, "toggleStrikeThroughFontStyle", "node_style_dialog_strike_through"},
         {"text_underline", true, "toggleUnderlineFontStyle", "node_style_dialog_underline"},
         {"text_size", true, "fontSizeSelected", "node_style_dialog_text_size"}},
        {{0, new TextAlignmentMenu}, {5, makeFontSizeMenu(window, nullptr)}});
    items << makeGroup(
        window, parent,
        {{"border_round_rect_16", false, "changeBorderStyle", "node_style_border_style"},
         {"line_style_16", false, "changeLineStyle", "relation_style_line_style"},
         {"line_width_16", false, "changeStrokeWidth", "relation_style_line_width"}},
        {{0, new BorderStyleMenu(map)}, {1, new LineStyleMenu(map)}, {2, new StrokeWidthMenu(map)}});
    // Only the palette segment, number 2, has a menu and goes along the chain; the other three
    // send their pick command to the window controller.
    items << makeGroup(window, parent,
                       {{"fill_color", true, "pickFillColor", "node_style_fill_color"},
                        {"border_color", true, "pickStrokeColor", "node_style_stroke_color"},
                        {"palette-color", false, "applyPaletteIndex", "undoable_op_apply_palette_color"},
                        {"font_color", true, "pickTextColor", "text_color_title"}},
                       {{2, new ApplyPaletteIndexMenu(map, text("undoable_op_apply_palette_color"))}});
    // All three commands go along the chain, and these menus are built without the map source.
    items << makeGroup(
        window, parent,
        {{"arrow_single_rev16", false, "changeSourceArrowStyle", "relation_style_source_arrow"},
         {"arrow_single16", false, "changeTargetArrowStyle", "relation_style_target_arrow"},
         {"path_bezier16", false, "changePathStyle", "relation_style_path_style"}},
        {{0, new SourceArrowStyleMenu}, {1, new TargetArrowStyleMenu}, {2, new RelationPathStyleMenu}});
    // No menus here: each segment simply sends its command along the chain.
    items << makeGroup(
        window, parent,
        {{"copy_style", false, "copyStyle", "editor_menu_copy_style"},
         {"paste_style", false, "pasteStyle", "editor_menu_paste_style"},
         {"draw_eraser", false, "clearStyleCustomization", "undoable_op_clear_customization"}});
    return items;
}

} // namespace quorvix
