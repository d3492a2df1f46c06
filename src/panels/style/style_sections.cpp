/*
 * Builds the control panels that show and edit the style of topics, labels, groups, relations and
 * the map itself. A refresh enters through updateWithSelected, which returns at once when the
 * element is not of the section's kind and otherwise hands values to setters that compare them
 * with what was last shown. An edit runs the other way: a control's signal looks up the current
 * map and calls a change method on it. When the kind changes, selectedTypeChanged has to run
 * before that refresh, since it reloads pictures and widths and forgets remembered values.
 * m_loading separates a refresh from an edit where both reach the same code.
 */
#include "panels/style/style_sections.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <optional>

#include "canvas/mind_map_editor.h"
#include "model/feedback_center.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"
#include "model/mind_map_text.h"
#include "model/node_group.h"
#include "panels/style/color_well.h"
#include "panels/style/element_styling_menu.h"
#include "panels/style/style_images.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "styles/mind_map_style.h"
#include "styles/node_group_style.h"
#include "styles/node_style.h"
#include "styles/qm_color_scheme.h"
#include "styles/relation_style.h"
#include "styles/text_style.h"
#include "window/kit/segmented_control.h"
#include "window/shell/editor_window_controller.h"

namespace quorvix {

namespace {

// The cast is unchecked, so the view must already carry a QGridLayout; with another kind of
// layout, or none, the row helpers below would work on a wrong or null pointer.
QGridLayout *gridOf(QWidget *view) {
    return static_cast<QGridLayout *>(view->layout());
}

// A row label in the section's first column.
QLabel *rowLabel(QWidget *view, const QString &title, int row) {
    auto *label = new QLabel(title, view);
    label->setTextFormat(Qt::PlainText);
    gridOf(view)->addWidget(label, row, 0);
    return label;
}

// The controls of one row side by side in the second column, the reset button last.
QHBoxLayout *rowOf(QWidget *view, int row) {
    auto *layout = new QHBoxLayout;
    layout->setSpacing(4);
    // The grid takes ownership of the nested layout. ColorStyleViewController::setRowShown counts
    // on this shape: the label sits directly in the grid, the controls one layout deeper.
    gridOf(view)->addLayout(layout, row, 1);
    // Column 1 takes the spare width, so the labels in column 0 stay as narrow as their text
    // allows.
    gridOf(view)->setColumnStretch(1, 1);
    return layout;
}

// One row's controls side by side, then a stretch and, when given, the row's reset button last.
void fillRow(QWidget *view, int row, std::initializer_list<QWidget *> controls,
             QToolButton *reset = nullptr) {
    QHBoxLayout *layout = rowOf(view, row);
    for (QWidget *control : controls)
        layout->addWidget(control);
    // The stretch pushes the reset button to the far end, so reset buttons line up from row to row
    // however many controls come before them.
    layout->addStretch(1);
    if (reset)
        layout->addWidget(reset);
}

SegmentedControl *makeSegments(QWidget *parent, int count, SegmentedControl::TrackingMode mode) {
    auto *segments = new SegmentedControl(parent);
    segments->setSegmentCount(count);
    segments->setTrackingMode(mode);
    return segments;
}

QToolButton *makeDropDownButton(QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setIcon(styleControlImage(QStringLiteral("dropdown_arrow")));
    button->setIconSize(QSize(12, 12));
    button->setFixedSize(20, 24);
    return button;
}

// Pops a menu up under a drop-down button, the value shown ticked.
void popUpUnder(QToolButton *button, QMenu *menu) {
    // popup() returns while the menu is still open, so the menu must outlive this call; closing it
    // is what deletes it. Menus built for one showing go through here, while a menu that is kept
    // and shown again must not.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

// Makes the menu's entries checkable and checks the one whose tag equals the value. A value that
// no entry carries leaves them all unticked.
void tickItem(QMenu *menu, qint64 value) {
    for (QAction *item : menu->actions()) {
        if (item->isSeparator())
            continue;
        item->setCheckable(true);
        item->setChecked(styleItemTag(item) == value);
    }
}

// Widths with one decimal unless whole, the value as the item's data.
void loadWidthItems(QComboBox *popup, const double *widths, int count) {
    popup->clear();
    for (int i = 0; i < count; ++i) {
        const double width = widths[i];
        // A whole width loses its decimal: 2 is titled "2", while 1.5 is titled "1.5".
        const QString title =
            leftToRightMark + QString::asprintf(width == std::floor(width) ? "%.0f" : "%.1f", width);
        // The widths listed in this file are multiples of 0.5, which float holds exactly, so the
        // round trip does not disturb the comparison in widthIndex.
        popup->addItem(title, QVariant::fromValue<double>(double(float(width))));
    }
}

// The first item whose value is at least the width, else the last.
int widthIndex(const QComboBox *popup, double width) {
    // Needs items in ascending order. Among the node widths 3.5 is shown as 4, and 20 is shown as
    // the last item, 7. An empty pop-up gives -1, which selects nothing.
    for (int i = 0; i < popup->count(); ++i)
        if (popup->itemData(i).toDouble() >= width)
            return i;
    return popup->count() - 1;
}

// Moves the pop-up to an item on behalf of a refresh. Blocking its signals keeps a change made by
// the program from being announced as if the value had been edited.
void setComboIndexQuietly(QComboBox *popup, int index) {
    const QSignalBlocker blocker(popup);
    popup->setCurrentIndex(index);
}

// The three width lists must stay ascending because widthIndex takes the first item that is large
// enough. Borders of topics and groups may be 0, that is, no line, while relation lines start at
// 1.
const double nodeWidths[] = {0, 0.5, 1, 1.5, 2, 2.5, 3, 4, 5, 6, 7};
const double groupWidths[] = {0, 1, 1.5, 2, 2.5, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const double lineWidths[] = {1, 1.5, 2, 2.5, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// Halves away from zero.
qint64 roundHalfAway(double value) {
    return qint64(std::round(value));
}

// Finds the style object an element carries itself. The casts rely on elementType() matching the
// element's class; both kinds of relation share MindMapRelation. A null element, or a kind without
// a case here, gives null, so callers must check the result.
ElementStyle *ownStyle(MindMapElement *element) {
    switch (element ? element->elementType() : ElementTypeNone) {
    case ElementTypeNode:
        return static_cast<MindMapNode *>(element)->style();
    case ElementTypeText:
        return static_cast<MindMapText *>(element)->style();
    case ElementTypeCrossLink:
    case ElementTypeParentRelation:
        return static_cast<MindMapRelation *>(element)->style();
    case ElementTypeGroup:
        return static_cast<NodeGroup *>(element)->style();
    default:
        return nullptr;
    }
}

// An element without a style of its own counts as not customised, which keeps its reset button
// disabled.
bool customizes(MindMapElement *element, CustomizedProps bit) {
    const ElementStyle *style = ownStyle(element);
    return style && (style->customizedProps() & bit) != 0;
}

// Shows `value` on three segments whose third keeps the last value not among the first two
// (`values` holds the three's values; `shown` the value shown, left alone when it comes again).
// `picture` answers a value's picture for the third segment, or none when no picture stands
// for it: nothing is selected then.
template <class T, class Picture>
void showOnThreeSegments(T value, T &shown, T *values, SegmentedControl *segments, Picture picture) {
    // An unchanged value leaves the segments alone. Callers that reload the pictures must
    // therefore first set the remembered value to one that cannot occur, or the selection is not
    // restored.
    if (value == shown)
        return;
    shown = value;
    // The third slot takes part in the search too, so a value it already holds is selected without
    // loading its picture again.
    for (int i = 0; i < 3; ++i)
        if (values[i] == value) {
            segments->setSelectedSegment(i);
            return;
        }
    const std::optional<QIcon> image = picture(value);
    // The slots stay as they were here, so the third segment still stands for the value whose
    // picture it shows.
    if (!image) {
        segments->setSelectedSegment(-1);
        return;
    }
    // Slot and picture change together, because a click later sends values[segment]. With slots 0,
    // 1, 2 a value of 5 makes them 0, 1, 5 and selects the third; a following 1 selects the second
    // and the third keeps 5.
    values[2] = value;
    segments->setImage(2, *image);
    segments->setSelectedSegment(2);
}

// Turns a null icon into "no picture", the answer on which showOnThreeSegments clears the
// selection.
std::optional<QIcon> pictureIfAny(const QIcon &picture) {
    return picture.isNull() ? std::nullopt : std::optional<QIcon>(picture);
}

// Shows a value on the four segments that stand for 0 to 3 in order (another selects none).
void showOnFourSegments(int value, int &shown, SegmentedControl *segments) {
    // The segment number is the value itself: 2 selects the third segment, while 4 or -1 selects
    // none.
    if (storeIfChanged(shown, value))
        segments->setSelectedSegment(value >= 0 && value < 4 ? value : -1);
}

// Shows a width on a pop-up of widths.
void showWidth(double width, double &shown, QComboBox *popup) {
    // The exact width is remembered, not the item chosen for it, so 3.5 and 4 count as different
    // values even where both show the same item.
    if (storeIfChanged(shown, width))
        setComboIndexQuietly(popup, widthIndex(popup, width));
}

} // namespace

// ---- LoadedElement --------------------------------------------------------------------------

bool LoadedElement::is(MindMapElement *element) const {
    if (!element)
        return false;
    // Holding the element weakly keeps a new element from being taken for a destroyed one that had
    // the same address: once the old one is gone, lock() gives null and the answer is false.
    if (const std::shared_ptr<MindMapElement> held = m_element.lock())
        return held.get() == element;
    return false;
}

// Only an element owned by a shared_ptr can be remembered; for any other, weak_from_this() is
// empty and is() answers false from then on. Null forgets the element.
void LoadedElement::set(MindMapElement *element) {
    m_element = element ? element->weak_from_this() : std::weak_ptr<MindMapElement>();
}

// ---- SizeSpinBox ------------------------------------------------------------------------------

SizeSpinBox::SizeSpinBox(QWidget *parent) : QSpinBox(parent) {
    setRange(0, 1200);
    setSingleStep(10);
    setKeyboardTracking(false);
    setAccelerated(false);
    // editingFinished also comes when the field merely loses focus. Comparing with m_showing lets
    // only a value that differs from the one last shown through as an edit.
    connect(this, &QSpinBox::editingFinished, this, [this] {
        if (value() != m_showing)
            emit typed(value());
    });
}

// Replaces the built-in stepping: the box announces where the step would lead and leaves its own
// value alone, so the owner can adjust the number before showing it. Steps count from the value
// last shown; from 1195 one step up gives 1200, not 1205, and from 5 one step down gives 0.
void SizeSpinBox::stepBy(int steps) {
    emit stepped(qBound(0, m_showing + steps * singleStep(), maximum()));
}

// The one place that moves m_showing. It has to follow each value the owner accepts, or the next
// step would start from an old number and editingFinished would report an edit that is already
// done.
void SizeSpinBox::showValue(int value) {
    m_showing = value;
    const QSignalBlocker blocker(this);
    setValue(value);
}

// ---- FontStyleViewController --------------------------------------------------------------------

namespace {
// The four trait segments: each shows its letter in the font it stands for.
struct FontTrait {
    FontStyle bit;
    const char *tip;
    const char *letter;
    void (QFont::*show)(bool);
};
// The position in this table is the segment number. The constructor, setFontStyle and getFontStyle
// all index it, so reordering the entries moves letter, tip and bit together.
const FontTrait fontTraits[4] = {
    {FontStyleBold, "node_style_dialog_bold", "B", &QFont::setBold},
    {FontStyleItalic, "node_style_dialog_italic", "I", &QFont::setItalic},
    {FontStyleUnderline, "node_style_dialog_underline", "U", &QFont::setUnderline},
    {FontStyleStrikeThrough, "node_style_dialog_strike_through", "S", &QFont::setStrikeOut}};
// Left, centre, right in segment order. The click handler and setTextAlignment spell out the same
// order by hand, so all three places must change together.
const int alignmentValues[3] = {AlignLeft, AlignCenter, AlignRight};
} // namespace

// Lays out a row of font traits with the size pop-up and a row of alignments, then connects them.
// The controls get their values and enabled state from updateWithSelected.
FontStyleViewController::FontStyleViewController(MindMapEditor *editor)
    : StyleInspectorSubViewController(editor, QStringLiteral("FontStyleViewController")) {
    m_fontLabel = addCaption(text("text_style_font"));
    m_fontStyleSegments = makeSegments(m_view, 4, SegmentedControl::TrackingSelectAny);
    m_fontStyleSegments->setObjectName(QStringLiteral("fontStyleSegments"));
    for (int i = 0; i < 4; ++i) {
        m_fontStyleSegments->setLabel(i, QString::fromLatin1(fontTraits[i].letter));
        m_fontStyleSegments->setToolTip(i, text(fontTraits[i].tip));
        QFont font = m_fontStyleSegments->segmentButton(i)->font();
        (font.*fontTraits[i].show)(true);
        m_fontStyleSegments->segmentButton(i)->setFont(font);
    }
    // Sizing comes after the fonts are set, since a bold or italic letter may need another width
    // than the plain one.
    m_fontStyleSegments->sizeToFit();
    m_fontSizePopup = new QComboBox(m_view);
    initFontSizePopup();
    // NodeStyle's bits serve labels here as well: updateWithSelected tests them against a label's
    // customised properties too, so both kinds of style must give these bits the same meaning.
    m_defaultFontButton = makeResetButton(NodeStyle::FontBit);
    fillRow(m_view, 1, {m_fontStyleSegments, m_fontSizePopup}, m_defaultFontButton);

    m_alignmentSegments = makeSegments(m_view, 3, SegmentedControl::TrackingSelectOne);
    for (int i = 0; i < 3; ++i) {
        m_alignmentSegments->setImage(i, textAlignmentImage(alignmentValues[i]));
        m_alignmentSegments->setToolTip(i, textAlignmentTitle(alignmentValues[i]));
    }
    m_alignmentSegments->sizeToFit();
    m_defaultAlignmentButton = makeResetButton(NodeStyle::AlignmentBit);
    fillRow(m_view, 2, {m_alignmentSegments}, m_defaultAlignmentButton);

    connect(m_fontStyleSegments, &SegmentedControl::clicked, this, [this] {
        if (MindMap *map = mindMap())
            map->changeFontStyle(getFontStyle());
    });
    // activated comes only from a choice by the user, so loading the items or showing a size
    // during a refresh does not come back as a command.
    connect(m_fontSizePopup, &QComboBox::activated, this, [this](int index) {
        if (MindMap *map = mindMap())
            map->changeFontSize(double(m_fontSizePopup->itemData(index).toLongLong()));
    });
    connect(m_alignmentSegments, &SegmentedControl::clicked, this, [this](int segment) {
        if (MindMap *map = mindMap())
            map->changeTextAlignment(segment == 0 ? AlignLeft : segment == 2 ? AlignRight : AlignCenter);
    });
}

// Each item carries its size as a qint64. setFontSize searches with the same type and clamps to
// the same 8 to 30, so a change of range has to be made in both places.
void FontStyleViewController::initFontSizePopup() {
    m_fontSizePopup->clear();
    for (qint64 size = 8; size <= 30; ++size)
        m_fontSizePopup->addItem(leftToRightMark + QStringLiteral("%1 pt").arg(size),
                                 QVariant::fromValue(size));
}

// Shows a topic's or a label's font and alignment. With another kind, or no element, it returns
// early and the controls keep their last values and state.
void FontStyleViewController::updateWithSelected(MindMapElement *element, bool readWrite) {
    const ElementType kind = element ? element->elementType() : ElementTypeNone;
    if (kind != ElementTypeNode && kind != ElementTypeText)
        return;
    CustomizedProps props = 0;
    if (kind == ElementTypeNode) {
        auto *node = static_cast<MindMapNode *>(element);
        setFontStyle(node->getFontStyle());
        // The pop-up offers whole sizes only, so a size of 12.5 is shown as 13. The element's own
        // size is not changed by this.
        setFontSize(roundHalfAway(node->getFontSize()));
        setTextAlignment(node->style()->alignment());
        props = node->style()->customizedProps();
    } else {
        auto *label = static_cast<MindMapText *>(element);
        setFontStyle(label->getFontStyle());
        setFontSize(roundHalfAway(label->getFontSize()));
        setTextAlignment(label->style()->alignment());
        props = label->style()->customizedProps();
    }
    // Writable access alone is not enough: resetting makes sense only where the element's own
    // style overrides the property.
    m_defaultFontButton->setEnabled(readWrite && (props & NodeStyle::FontBit));
    m_defaultAlignmentButton->setEnabled(readWrite && (props & NodeStyle::AlignmentBit));
    // The qualified call reaches QWidget's setEnabled for the control as a whole, whatever
    // SegmentedControl declares under that name. Calls through a QWidget pointer, as in the loops
    // of other sections, need no such qualification.
    m_fontStyleSegments->QWidget::setEnabled(readWrite);
    m_fontSizePopup->setEnabled(readWrite);
    m_alignmentSegments->QWidget::setEnabled(readWrite);
}

// Sets all four segments from the mask, clearing those whose bit is missing, so nothing is left
// over from the element shown before.
void FontStyleViewController::setFontStyle(FontStyle style) {
    if (style == m_fontStyle)
        return;
    m_fontStyle = style;
    for (int i = 0; i < 4; ++i)
        m_fontStyleSegments->setSelected((style & fontTraits[i].bit) != 0, i);
}

// Sizes beyond the list show its nearest end: 36 appears as 30 pt and 6 as 8 pt. Clamping before
// findData matters, since an unlisted size would give -1 and an empty pop-up.
void FontStyleViewController::setFontSize(qint64 size) {
    if (size == m_fontSize)
        return;
    m_fontSize = std::clamp<qint64>(size, 8, 30);
    setComboIndexQuietly(m_fontSizePopup, m_fontSizePopup->findData(QVariant::fromValue(m_fontSize)));
}

// A value other than right or centre falls to the first segment, so the control always has a
// selection.
void FontStyleViewController::setTextAlignment(int alignment) {
    if (alignment == m_textAlignment)
        return;
    m_textAlignment = alignment;
    m_alignmentSegments->setSelectedSegment(alignment == AlignRight ? 2 : alignment == AlignCenter ? 1 : 0);
}

// The reverse of setFontStyle. It reads the segments rather than m_fontStyle, because after a
// click only the segments hold the new choice.
FontStyle FontStyleViewController::getFontStyle() const {
    FontStyle style = 0;
    for (int i = 0; i < 4; ++i)
        if (m_fontStyleSegments->isSelectedForSegment(i))
            style |= fontTraits[i].bit;
    return style;
}

// ---- ShapeStyleViewController -------------------------------------------------------------------

ShapeStyleViewController::ShapeStyleViewController(MindMapEditor *editor)
    : StyleInspectorSubViewController(editor, QStringLiteral("ShapeStyleViewController")) {
    m_shapeLabel = addCaption(text("mindmap_topic"));
    m_borderStyleSegments = makeSegments(m_view, 3, SegmentedControl::TrackingSelectOne);
    for (int i = 0; i < 3; ++i)
        m_borderStyleSegments->setToolTip(i, text("node_style_border_style"));
    m_borderStyleSegments->sizeToFit();
    m_borderStyleDropDownButton = makeDropDownButton(m_view);
    m_defaultBorderStyleButton = makeResetButton(NodeStyle::BorderStyleBit);
    fillRow(m_view, 1, {m_borderStyleSegments, m_borderStyleDropDownButton}, m_defaultBorderStyleButton);

    m_strokeStyleSegments = makeSegments(m_view, 4, SegmentedControl::TrackingSelectOne);
    for (int i = 0; i < 4; ++i) {
        m_strokeStyleSegments->setImage(i, borderStrokeStyleImage(i));
        m_strokeStyleSegments->setToolTip(i, borderStrokeStyleTitle(i));
    }
    m_strokeStyleSegments->sizeToFit();
    m_defaultStrokeStyleButton = makeResetButton(NodeStyle::StrokeStyleBit);
    fillRow(m_view, 2, {m_strokeStyleSegments}, m_defaultStrokeStyleButton);

    m_borderWidthPopup = new QComboBox(m_view);
    m_borderWidthPopup->setToolTip(text("node_style_border_width"));
    m_defaultBorderWidthButton = makeResetButton(NodeStyle::BorderWidthBit);
    fillRow(m_view, 3, {m_borderWidthPopup}, m_defaultBorderWidthButton);
    // The section starts out prepared for topics; selectedTypeChanged swaps in a group's pictures
    // and widths. The pop-up has to exist before its widths are loaded.
    loadNodeBorders();
    loadStrokeWidths(nodeWidths, int(std::size(nodeWidths)));

    connect(m_borderStyleSegments, &SegmentedControl::clicked, this, [this](int segment) {
        // segmentValues() has three entries and at() does not accept an index outside them, so a
        // click that reports no segment must stop here.
        if (segment < 0 || segment > 2)
            return;
        if (MindMap *map = mindMap())
            map->changeBorderStyle(segmentValues().at(segment));
    });
    connect(m_borderStyleDropDownButton, &QToolButton::clicked, this,
            &ShapeStyleViewController::borderStyleDropDownClicked);
    // The segment number is sent as the stroke style itself, matching showOnFourSegments, which
    // selects by value.
    connect(m_strokeStyleSegments, &SegmentedControl::clicked, this, [this](int segment) {
        if (segment < 0)
            return;
        if (MindMap *map = mindMap())
            map->changeLineStyle(segment);
    });
    connect(m_borderWidthPopup, &QComboBox::activated, this, [this](int index) {
        if (MindMap *map = mindMap())
            map->changeStrokeWidth(m_borderWidthPopup->itemData(index).toDouble());
    });
}

// Answers what the three segments stand for at this moment. The third entry changes whenever
// showOnThreeSegments puts another style there, so the values are read at each click instead of
// being kept.
QList<int> ShapeStyleViewController::segmentValues() const {
    if (m_elementType == ElementTypeGroup)
        return {m_defaultGroupBorders[0], m_defaultGroupBorders[1], m_defaultGroupBorders[2]};
    return {int(m_defaultNodeBorders[0]), int(m_defaultNodeBorders[1]), int(m_defaultNodeBorders[2])};
}

void ShapeStyleViewController::loadStrokeWidths(const double *widths, int count) {
    loadWidthItems(m_borderWidthPopup, widths, count);
}

void ShapeStyleViewController::loadNodeBorders() {
    for (int i = 0; i < 3; ++i)
        m_borderStyleSegments->setImage(i, nodeBorderStyleImage(int(m_defaultNodeBorders[i])));
}

void ShapeStyleViewController::loadGroupBorders() {
    for (int i = 0; i < 3; ++i)
        m_borderStyleSegments->setImage(i, groupBorderStyleImage(m_defaultGroupBorders[i]));
}

// Switches the section between topics and groups, which use separate border styles and width
// lists. Border clicks and the border menu go by m_elementType, so it must be right before the
// user can reach a control.
void ShapeStyleViewController::selectedTypeChanged(MindMapElement *element) {
    const ElementType kind = element ? element->elementType() : ElementTypeNone;
    if (kind != ElementTypeNode && kind != ElementTypeGroup)
        return;
    m_elementType = kind;
    const bool group = kind == ElementTypeGroup;
    m_shapeLabel->setText(text(group ? "mindmap_group_border" : "mindmap_topic"));
    if (group) {
        loadGroupBorders();
        // The reloaded pictures need a fresh selection. A remembered value that no style uses
        // makes the next setGroupBorderStyle go through even if this group has the style shown
        // last time; the topic branch does the same with all bits set.
        m_groupBorderStyle = -1;
        loadStrokeWidths(groupWidths, int(std::size(groupWidths)));
    } else {
        loadNodeBorders();
        m_nodeBorderStyle = ~quint64(0);
        loadStrokeWidths(nodeWidths, int(std::size(nodeWidths)));
    }
    // Reloading the pop-up loses its position. A border of width 3 is item 6 in the topic list but
    // item 5 in the group list, and without this reset showWidth would see 3 again and not move
    // the pop-up.
    m_borderWidth = -1.0;
    // Groups get no reset buttons, and updateWithSelected accordingly leaves these three untouched
    // for a group.
    for (QToolButton *reset :
         {m_defaultBorderStyleButton, m_defaultStrokeStyleButton, m_defaultBorderWidthButton})
        reset->setVisible(!group);
}

// Expects selectedTypeChanged to have run for this kind, because the setters work on the picture
// set and width list it loaded. The stroke style needs no such preparation: its four segments mean
// the same for topics and groups.
void ShapeStyleViewController::updateWithSelected(MindMapElement *element, bool readWrite) {
    const ElementType kind = element ? element->elementType() : ElementTypeNone;
    if (kind == ElementTypeGroup) {
        NodeGroupStyle *style = static_cast<NodeGroup *>(element)->style();
        setGroupBorderStyle(style->borderStyle());
        setStrokeStyle(style->strokeStyle());
        setBorderWidth(style->borderWidth());
    } else if (kind == ElementTypeNode) {
        auto *node = static_cast<MindMapNode *>(element);
        setNodeBorderStyle(quint64(node->style()->borderStyle()));
        setStrokeStyle(node->style()->strokeStyle());
        setBorderWidth(node->borderWidth());
        m_defaultBorderStyleButton->setEnabled(readWrite && customizes(element, NodeStyle::BorderStyleBit));
        m_defaultStrokeStyleButton->setEnabled(readWrite && customizes(element, NodeStyle::StrokeStyleBit));
        m_defaultBorderWidthButton->setEnabled(readWrite && customizes(element, NodeStyle::BorderWidthBit));
    } else {
        return;
    }
    for (QWidget *control : std::initializer_list<QWidget *>{
             m_borderStyleSegments, m_borderStyleDropDownButton, m_strokeStyleSegments, m_borderWidthPopup})
        control->setEnabled(readWrite);
}

void ShapeStyleViewController::setNodeBorderStyle(quint64 style) {
    // A value from elsewhere that no shape stands for selects nothing.
    showOnThreeSegments(style, m_nodeBorderStyle, m_defaultNodeBorders, m_borderStyleSegments,
                        [](quint64 value) -> std::optional<QIcon> {
                            // The limit is tested on the full 64 bits, since int(value) alone
                            // could wrap onto a valid style: 4294967296 would become 0. A negative
                            // style turns into a huge unsigned number and is refused the same way.
                            if (nodeBorderStyleImageName(int(value)).isEmpty() || value > 11)
                                return std::nullopt;
                            return nodeBorderStyleImage(int(value));
                        });
}

// Works like the topic setter but on the group's own slots, so a style put into the third segment
// for a group does not disturb the one kept for topics.
void ShapeStyleViewController::setGroupBorderStyle(int style) {
    showOnThreeSegments(style, m_groupBorderStyle, m_defaultGroupBorders, m_borderStyleSegments,
                        [](int value) -> std::optional<QIcon> {
                            if (groupBorderStyleImageName(value).isEmpty())
                                return std::nullopt;
                            return groupBorderStyleImage(value);
                        });
}

void ShapeStyleViewController::setStrokeStyle(int style) {
    showOnFourSegments(style, m_strokeStyle, m_strokeStyleSegments);
}

void ShapeStyleViewController::setBorderWidth(double width) {
    showWidth(width, m_borderWidth, m_borderWidthPopup);
}

// Offers the styles of the current kind, including those without a segment. The caller decides how
// long the menu lives; the button is its parent, so it goes with the button at the latest.
QMenu *ShapeStyleViewController::makeBorderStyleMenu() {
    auto *menu = new QMenu(m_borderStyleDropDownButton);
    const bool group = m_elementType == ElementTypeGroup;
    if (group)
        fillGroupBorderStyleMenu(menu);
    else
        fillNodeBorderStyleMenu(menu);
    tickItem(menu, group ? qint64(m_groupBorderStyle) : qint64(m_nodeBorderStyle));
    // The choice is only sent to the map. The refresh that follows shows it, moving the style into
    // the third segment if neither of the first two stands for it.
    connect(menu, &QMenu::triggered, this, [this](QAction *item) {
        if (MindMap *map = mindMap())
            map->changeBorderStyle(int(styleItemTag(item)));
    });
    return menu;
}

void ShapeStyleViewController::borderStyleDropDownClicked() {
    popUpUnder(m_borderStyleDropDownButton, makeBorderStyleMenu());
}

// ---- LabelStyleViewController -------------------------------------------------------------------

LabelStyleViewController::LabelStyleViewController(MindMapEditor *editor)
    : StyleInspectorSubViewController(editor, QStringLiteral("LabelStyleViewController")) {
    // The segment number is the callout style: tips, pictures, the click handler and
    // setCallOutStyle all count 0, 1, 2 in the same order.
    addCaption(text("text_style_callout_style"));
    m_callOutSegments = makeSegments(m_view, 3, SegmentedControl::TrackingSelectOne);
    const char *const tips[3] = {"text_style_callout_none", "text_style_callout_tapered",
                                 "text_style_callout_line"};
    for (int i = 0; i < 3; ++i) {
        m_callOutSegments->setImage(i, callOutStyleImage(i));
        m_callOutSegments->setToolTip(i, text(tips[i]));
    }
    m_callOutSegments->sizeToFit();
    m_defaultCallOutButton = makeResetButton(TextStyle::CallOutBit);
    fillRow(m_view, 1, {m_callOutSegments}, m_defaultCallOutButton);
    connect(m_callOutSegments, &SegmentedControl::clicked, this, [this](int segment) {
        if (segment < 0)
            return;
        if (MindMap *map = mindMap())
            map->changeCallOutStyle(segment);
    });
}

void LabelStyleViewController::updateWithSelected(MindMapElement *element, bool readWrite) {
    if (!element || element->elementType() != ElementTypeText)
        return;
    setCallOutStyle(quint64(static_cast<MindMapText *>(element)->style()->callOut()));
    m_defaultCallOutButton->setEnabled(readWrite && customizes(element, TextStyle::CallOutBit));
    m_callOutSegments->QWidget::setEnabled(readWrite);
}

// The style arrives as an unsigned number, so a negative one becomes very large and, like any
// value from 3 up, selects no segment.
void LabelStyleViewController::setCallOutStyle(quint64 style) {
    if (style == m_callOutStyle)
        return;
    m_callOutStyle = style;
    m_callOutSegments->setSelectedSegment(style < 3 ? int(style) : -1);
}

// ---- GroupStyleViewController -------------------------------------------------------------------

GroupStyleViewController::GroupStyleViewController(MindMapEditor *editor)
    : StyleInspectorSubViewController(editor, QStringLiteral("GroupStyleViewController")) {
    rowLabel(m_view, text("group_border_style_margin"), 0);
    m_marginPopup = new QComboBox(m_view);
    // One item for each whole margin, 25 in all, with the margin as its data; margin 6 is item 10.
    // The ascending order matters to setMargin.
    for (int margin = -4; margin <= 20; ++margin)
        m_marginPopup->addItem(leftToRightMark + QString::number(margin),
                               QVariant::fromValue<qint64>(margin));
    m_marginPopup->setToolTip(text("group_border_style_margin"));
    fillRow(m_view, 0, {m_marginPopup});
    connect(m_marginPopup, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        if (MindMap *map = mindMap())
            map->changeGroupPadding(m_marginPopup->itemData(index).toLongLong());
    });
}

void GroupStyleViewController::updateWithSelected(MindMapElement *element, bool readWrite) {
    if (!element || element->elementType() != ElementTypeGroup)
        return;
    setMargin(static_cast<NodeGroup *>(element)->style()->padding());
    m_marginPopup->setEnabled(readWrite);
}

void GroupStyleViewController::setMargin(qint64 margin) {
    if (margin == m_margin)
        return;
    m_margin = margin;
    // Starts from the last item, so a margin above the list shows its largest entry: 25 appears as
    // 20. A margin below the list stops at the first item, so -10 appears as -4.
    int index = m_marginPopup->count() - 1;
    for (int i = 0; i < m_marginPopup->count(); ++i)
        if (m_marginPopup->itemData(i).toLongLong() >= margin) {
            index = i;
            break;
        }
    setComboIndexQuietly(m_marginPopup, index);
}

// ---- ColorStyleViewController -------------------------------------------------------------------

const QString ColorStyleViewController::AutoDeriveEnabledKey =
    QStringLiteral("AutoDeriveStrokeColor.Enabled");
// Holds how many times the notice about deriving has been shown; toggleDeriveStrokeColor stops
// showing it once the count has passed its limit.
const QString ColorStyleViewController::AutoDeriveMessagesKey =
    QStringLiteral("AutoDeriveStrokeColor.Messages");

namespace {
// Grid rows of the section. The constructor fills them and selectedTypeChanged hides them by the
// same numbers.
enum ColorRow { FillRow = 1, StrokeRow = 2, TextRow = 3 };
} // namespace

// Takes the window instead of only the editor, because the palette button's state and menu need
// it. A null window is accepted: the section then has no editor and the palette button stays
// disabled.
ColorStyleViewController::ColorStyleViewController(EditorWindowController *window)
    : StyleInspectorSubViewController(window ? window->mindMapView() : nullptr,
                                      QStringLiteral("ColorStyleViewController")),
      m_controller(window) {
    const UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // A missing setting must be told apart from a stored "off", because toBool() gives false for
    // both; deriving is on until the user turns it off.
    const QVariant stored = defaults.objectForKey(AutoDeriveEnabledKey);
    m_autoDeriveStrokeColor = stored.isValid() ? stored.toBool() : true;
    m_deriveStrokeColorMessages = defaults.integerForKey(AutoDeriveMessagesKey);

    m_captionLabel = addCaption(text("relation_style_color"));
    // Fill row: the well, the transparent button, the palette button, the reset.
    m_fillColorImage = rowLabel(m_view, text("node_style_fill_color"), FillRow);
    m_fillColorWell = new ColorWell(m_view);
    m_fillColorWell->setObjectName(QStringLiteral("fillColorWell"));
    m_fillColorWell->setToolTip(text("node_style_fill_color"));
    m_makeTransparentBtn = new QToolButton(m_view);
    m_makeTransparentBtn->setFixedSize(22, 22);
    m_makeTransparentBtn->setIcon(transparentColorIcon());
    m_makeTransparentBtn->setIconSize(QSize(22 - 8, 22 - 8));
    m_makeTransparentBtn->setToolTip(text("color_make_transparent"));
    m_paletteColorBtn = new QToolButton(m_view);
    m_paletteColorBtn->setIcon(styleControlImage(QStringLiteral("palette")));
    m_paletteColorBtn->setFixedSize(22, 22);
    m_paletteColorBtn->setToolTip(text("undoable_op_apply_palette_color"));
    m_defaultFillColorBtn = makeResetButton(NodeStyle::FillColorBit);
    fillRow(m_view, FillRow, {m_fillColorWell, m_makeTransparentBtn, m_paletteColorBtn},
            m_defaultFillColorBtn);
    // Stroke row: the well, the derivation switch, the reset.
    m_strokeColorImage = rowLabel(m_view, text("node_style_stroke_color"), StrokeRow);
    m_strokeColorWell = new ColorWell(m_view);
    m_strokeColorWell->setToolTip(text("node_style_stroke_color"));
    m_deriveStrokeColorBtn = new QToolButton(m_view);
    m_deriveStrokeColorBtn->setCheckable(true);
    m_deriveStrokeColorBtn->setIcon(styleControlImage(QStringLiteral("wand")));
    m_deriveStrokeColorBtn->setFixedSize(22, 22);
    m_deriveStrokeColorBtn->setToolTip(text("custom_style_editor_derive_stroke_color"));
    m_deriveStrokeColorBtn->setChecked(m_autoDeriveStrokeColor);
    m_defaultStrokeColorBtn = makeResetButton(NodeStyle::StrokeColorBit);
    fillRow(m_view, StrokeRow, {m_strokeColorWell, m_deriveStrokeColorBtn}, m_defaultStrokeColorBtn);
    // Text row.
    m_textColorImage = rowLabel(m_view, text("text_color_title"), TextRow);
    m_textColorWell = new ColorWell(m_view);
    m_textColorWell->setToolTip(text("text_color_title"));
    m_defaultTextColorBtn = makeResetButton(NodeStyle::TextColorBit);
    fillRow(m_view, TextRow, {m_textColorWell}, m_defaultTextColorBtn);

    connect(m_fillColorWell, &ColorWell::colorSelected, this, &ColorStyleViewController::fillColorSelected);
    // Connects a well whose colour goes to one aspect. Colours that arrive while m_loading is
    // above zero come from a refresh and are dropped; others go through sendPickedColor, so a drag
    // in the colour dialog does not fill the undo list.
    auto sendColorOf = [this](ColorWell *well, quint64 aspect) {
        connect(well, &ColorWell::colorSelected, this, [this, well, aspect] {
            if (m_loading == 0)
                sendPickedColor(
                    well, [well, aspect](MindMap *map) { map->changeElementColor(well->color(), aspect); });
        });
    };
    sendColorOf(m_strokeColorWell, NodeStyle::StrokeColorBit);
    sendColorOf(m_textColorWell, NodeStyle::TextColorBit);
    // A click here is one finished choice, so it takes the plain path through changeColor without
    // the joining done for the colour dialog.
    connect(m_makeTransparentBtn, &QToolButton::clicked, this,
            [this] { changeColor(Color::clear(), NodeStyle::FillColorBit); });
    connect(m_paletteColorBtn, &QToolButton::clicked, this, &ColorStyleViewController::applyPaletteIndex);
    connect(m_deriveStrokeColorBtn, &QToolButton::clicked, this,
            &ColorStyleViewController::toggleDeriveStrokeColor);
}

// Shows or hides whatever stands in one grid row: the label directly, the controls through their
// nested layout. It makes no exceptions, so buttons that depend on the kind must be set after this
// call.
void ColorStyleViewController::setRowShown(int row, bool shown) {
    QGridLayout *grid = gridOf(m_view);
    for (int column = 0; column < grid->columnCount(); ++column)
        if (QLayoutItem *item = grid->itemAtPosition(row, column)) {
            if (QWidget *widget = item->widget())
                widget->setVisible(shown);
            else if (QLayout *layout = item->layout()) {
                // The stretch in the row is a layout item without a widget, hence the check.
                for (int i = 0; i < layout->count(); ++i)
                    if (QWidget *widget = layout->itemAt(i)->widget())
                        widget->setVisible(shown);
                // The nested layout and then the grid drop their cached sizes, so the section's
                // height follows the rows that remain.
                layout->invalidate();
            }
        }
    grid->invalidate();
}

// Picks the controls for the kind: a topic gets everything, a label has no stroke row, and a group
// has no text row, no palette button and no reset buttons.
void ColorStyleViewController::selectedTypeChanged(MindMapElement *element) {
    const ElementType kind = element ? element->elementType() : ElementTypeNone;
    if (kind != ElementTypeNode && kind != ElementTypeText && kind != ElementTypeGroup)
        return;
    const bool topic = kind == ElementTypeNode;
    const bool label = kind == ElementTypeText;
    // fillColorSelected reads this, so that picking a label's fill does not also send a stroke
    // colour the label does not have.
    m_hasStrokeColor = !label;
    setRowShown(StrokeRow, !label);
    setRowShown(TextRow, !(kind == ElementTypeGroup));
    m_paletteColorBtn->setVisible(topic);
    m_defaultFillColorBtn->setVisible(topic || label);
    // Must follow setRowShown, which has just shown every control of the stroke row. For a group
    // this line hides the reset button again; in the other order the button would stay visible.
    m_defaultStrokeColorBtn->setVisible(topic);
    m_deriveStrokeColorBtn->setVisible(!label);
    m_fillColorWell->setVisible(true);
    m_makeTransparentBtn->setVisible(true);
    m_fillColorImage->setVisible(true);
}

void ColorStyleViewController::updateWithSelected(MindMapElement *element, bool readWrite) {
    const ElementType kind = element ? element->elementType() : ElementTypeNone;
    if (kind != ElementTypeNode && kind != ElementTypeText && kind != ElementTypeGroup)
        return;
    // Marks the refresh for the colour handlers. It is a counter, so nested refreshes would not
    // end the guard early; the early return above comes first, which keeps the increment and
    // decrement paired.
    ++m_loading;
    // Asked before m_loadedElement is updated below. While the dialog is open on the same element,
    // its well keeps the colour being picked; once another element is focused, the wells take that
    // element's colours even with the dialog open.
    const bool same = m_loadedElement.is(element);
    auto fillWell = [same](ColorWell *well, const Color &color) {
        if (!(same && well->isActive()))
            well->setColor(color);
    };
    CustomizedProps props = 0;
    if (kind == ElementTypeNode) {
        auto *node = static_cast<MindMapNode *>(element);
        fillWell(m_fillColorWell, node->fillColor());
        fillWell(m_strokeColorWell, node->strokeColor());
        fillWell(m_textColorWell, node->textColor());
        props = node->style()->customizedProps();
    } else if (kind == ElementTypeText) {
        auto *label = static_cast<MindMapText *>(element);
        fillWell(m_fillColorWell, label->resolvedFillColor());
        fillWell(m_textColorWell, label->resolvedTextColor());
        props = label->style()->customizedProps();
    } else {
        NodeGroupStyle *style = static_cast<NodeGroup *>(element)->style();
        fillWell(m_fillColorWell, style->fillColor());
        fillWell(m_strokeColorWell, style->strokeColor());
    }
    m_loadedElement.set(element);
    // props stays 0 for a group, which disables all three buttons, and a label's properties are
    // tested with NodeStyle's bits.
    m_defaultFillColorBtn->setEnabled(readWrite && (props & NodeStyle::FillColorBit));
    m_defaultStrokeColorBtn->setEnabled(readWrite && (props & NodeStyle::StrokeColorBit));
    m_defaultTextColorBtn->setEnabled(readWrite && (props & NodeStyle::TextColorBit));
    for (QWidget *control : std::initializer_list<QWidget *>{m_fillColorWell, m_strokeColorWell,
                                                             m_textColorWell, m_makeTransparentBtn})
        control->setEnabled(readWrite);
    // The window decides whether the palette command is available, by the command's name, so this
    // button does not follow readWrite as the other controls do.
    UIValidator palette(QStringLiteral("applyPaletteIndex"));
    m_paletteColorBtn->setEnabled(m_controller && m_controller->validateUserInterfaceItem(palette));
    --m_loading;
}

bool ColorStyleViewController::isColorWellActive() const {
    return m_fillColorWell->isActive() || m_strokeColorWell->isActive() || m_textColorWell->isActive();
}

// Hiding the section deactivates its wells; showing it again activates none. The comparison at the
// top limits this to a real change of state.
void ColorStyleViewController::setHidden(bool hidden) {
    if (hidden == m_hidden)
        return;
    StyleInspectorSubViewController::setHidden(hidden);
    if (hidden)
        for (ColorWell *well : {m_fillColorWell, m_strokeColorWell, m_textColorWell})
            well->deactivate();
}

// Sends a colour as a plain command, unless a refresh is running.
void ColorStyleViewController::changeColor(const Color &color, quint64 aspect) {
    if (m_loading > 0)
        return;
    if (MindMap *map = mindMap())
        map->changeElementColor(color, aspect);
}

// Sends the picked fill and, when deriving is on, a stroke computed from it. Both go through one
// sendPickedColor call, so during a drag the fill and its stroke are updated together.
void ColorStyleViewController::fillColorSelected() {
    if (m_loading > 0)
        return;
    const Color fill = m_fillColorWell->color();
    std::optional<Color> derived;
    // A clear fill leaves the stroke as it is, because there is no visible colour to take a darker
    // one from.
    if (m_autoDeriveStrokeColor && m_hasStrokeColor && !fill.isClear())
        derived = QmColorScheme::getReducedLuminanceStrokeColor(fill);
    // The derived stroke is a step of its own.
    sendPickedColor(m_fillColorWell, [&](MindMap *map) {
        // The lambda refers to locals of this method, so it has to run before sendPickedColor
        // returns and must not be stored.
        map->changeElementColor(fill, NodeStyle::FillColorBit);
        if (derived)
            map->changeElementColor(*derived, NodeStyle::StrokeColorBit);
    });
}

// Built at first use and then reused, unlike the drop-down menus, which popUpUnder deletes when
// they close.
ApplyPaletteIndexMenu *ColorStyleViewController::paletteMenu() {
    if (!m_paletteMenu)
        m_paletteMenu = new ApplyPaletteIndexMenu(windowMapSource(m_controller),
                                                  text("undoable_op_apply_palette_color"), m_view);
    return m_paletteMenu;
}

void ColorStyleViewController::applyPaletteIndex() {
    // The button is a child of m_view, so its geometry is already in the view's coordinates and
    // the view does the mapping to the screen.
    const QPoint origin = m_paletteColorBtn->geometry().bottomLeft() + QPoint(0, 4);
    paletteMenu()->popup(m_view->mapToGlobal(origin));
}

// Writes the setting only when it really changes, but brings the button in line either way.
void ColorStyleViewController::setAutoDeriveStrokeColor(bool derive) {
    if (derive != m_autoDeriveStrokeColor) {
        m_autoDeriveStrokeColor = derive;
        UserDefaults::standardUserDefaults().setBool(AutoDeriveEnabledKey, derive);
    }
    // The button is checkable and has already flipped itself when its click arrives. Setting it
    // from the member keeps the two equal, and setChecked does not emit clicked, so the handler is
    // not entered again.
    m_deriveStrokeColorBtn->setChecked(m_autoDeriveStrokeColor);
}

void ColorStyleViewController::toggleDeriveStrokeColor() {
    setAutoDeriveStrokeColor(!m_autoDeriveStrokeColor);
    // The count is stored, so the limit holds across runs. Starting from 0, the notice appears at
    // counts 0, 1, 2 and 3, which is four times; the count then stays at 4.
    if (m_deriveStrokeColorMessages <= 3) {
        ++m_deriveStrokeColorMessages;
        UserDefaults::standardUserDefaults().setInteger(AutoDeriveMessagesKey, m_deriveStrokeColorMessages);
        FeedbackCenter::feedbackCenter().showEditorNotification(
            text("node_style_stroke_color"), text("custom_style_editor_derive_stroke_color"),
            FeedbackStateInfo);
    }
}

// ---- SizeStyleViewController --------------------------------------------------------------------

namespace {

// What sets the width row and the height row apart.
struct SizeAxis {
    const char *title;
    CustomizedProps bit;
    void (MindMap::*change)(double);
    double (NodeStyle::*stored)() const;
};

// Entry 0 is the width and entry 1 the height, the numbering axisIndex gives and m_rows uses. The
// member pointers let one piece of code read and change either axis.
const SizeAxis sizeAxes[2] = {
    {"node_style_minimum_width", NodeStyle::MinWidthBit, &MindMap::changeMinWidth, &NodeStyle::minWidth},
    {"node_style_minimum_height", NodeStyle::MinHeightBit, &MindMap::changeMinHeight, &NodeStyle::minHeight}};

// Translates an orientation into the index shared by sizeAxes and m_rows; the grid row is this
// index plus one, below the caption.
int axisIndex(Qt::Orientation axis) {
    return axis == Qt::Horizontal ? 0 : 1;
}

} // namespace

SizeStyleViewController::SizeStyleViewController(MindMapEditor *editor)
    : StyleInspectorSubViewController(editor, QStringLiteral("SizeStyleViewController")) {
    addCaption(text("node_style_minimum_size"));
    for (const Qt::Orientation axis : {Qt::Horizontal, Qt::Vertical}) {
        const int i = axisIndex(axis);
        AxisRow &row = m_rows[i];
        rowLabel(m_view, text(sizeAxes[i].title), i + 1);
        row.edit = new SizeSpinBox(m_view);
        row.edit->setToolTip(text(sizeAxes[i].title));
        row.reset = makeResetButton(sizeAxes[i].bit);
        fillRow(m_view, i + 1, {row.edit}, row.reset);
        // A typed number is taken as it is, while a step is first passed through snappedStepValue.
        // The boxes only announce these values, and setMinSize is what shows and sends them.
        connect(row.edit, &SizeSpinBox::typed, this, [this, axis](int value) { setMinSize(axis, value); });
        connect(row.edit, &SizeSpinBox::stepped, this,
                [this, axis](int value) { setMinSize(axis, snappedStepValue(value, axis)); });
    }
}

// Shows a topic's minimum sizes through the same setMinSize that edits use; m_loading keeps that
// method from sending them back to the map.
void SizeStyleViewController::updateWithSelected(MindMapElement *element, bool readWrite) {
    if (!element || element->elementType() != ElementTypeNode)
        return;
    ++m_loading;
    NodeStyle *style = static_cast<MindMapNode *>(element)->style();
    for (const Qt::Orientation axis : {Qt::Horizontal, Qt::Vertical}) {
        const int i = axisIndex(axis);
        // The box holds whole numbers, so the fraction is cut off: a stored 80.7 is shown as 80.
        setMinSize(axis, qint64((style->*sizeAxes[i].stored)()));
        m_rows[i].edit->setEnabled(readWrite);
        m_rows[i].reset->setEnabled(readWrite && (style->customizedProps() & sizeAxes[i].bit));
    }
    --m_loading;
}

// Makes the first step away from an automatic size useful. With one topic selected whose style
// does not customise this axis, a step goes to the next multiple of the step size above what the
// topic requires: for 87 the result is 90, not the 10 that a step up from 0 would give. A minimum
// below the required size would change nothing visible.
qint64 SizeStyleViewController::snappedStepValue(qint64 value, Qt::Orientation axis) const {
    MindMap *map = mindMap();
    MindMapNode *node = map ? map->selectedNode() : nullptr;
    // A step down to 0 passes unchanged, so the minimum can still be removed. So does any step
    // with several elements selected, which share no single required size, or on an axis already
    // customised, where stepping goes on from the current number.
    if (value <= 0 || !map || map->hasMultipleSelection() || !node ||
        (node->style()->customizedProps() & sizeAxes[axisIndex(axis)].bit))
        return value;
    const QSizeF requiredSize = node->requiredSize();
    const qint64 required =
        roundHalfAway(axis == Qt::Horizontal ? requiredSize.width() : requiredSize.height());
    // The width box answers for both rows; SizeSpinBox gives each box the same step of 10.
    const qint64 step = roundHalfAway(m_rows[0].edit->singleStep());
    const qint64 base = required - (required % step);
    return base <= required ? base + step : base;
}

// Serves refreshes and edits alike: both show the value, but only an edit, with m_loading at 0,
// reaches the map. A size equal to the one shown does nothing.
void SizeStyleViewController::setMinSize(Qt::Orientation axis, qint64 size) {
    AxisRow &row = m_rows[axisIndex(axis)];
    if (size == row.shown)
        return;
    // Stored before the command goes out, so a refresh set off by the command finds the value
    // already shown and stops at the check above.
    row.shown = size;
    row.edit->showValue(int(size));
    if (m_loading == 0)
        if (MindMap *map = mindMap())
            (map->*sizeAxes[axisIndex(axis)].change)(double(size));
}

// ---- RelationStyleViewController ----------------------------------------------------------------

namespace {
// Tells makeDropDownMenu which of the three drop-downs it serves, and thereby which menu to fill,
// which value to tick and which command to send.
enum DropDownKind { LineStyleDropDown = 0, SourceDropDown = 1, TargetDropDown = 2 };
} // namespace

RelationStyleViewController::RelationStyleViewController(MindMapEditor *editor)
    : StyleInspectorSubViewController(editor, QStringLiteral("RelationStyleViewController")) {
    addCaption(text("relation_style_dialog_default_title"));
    // Builds one row and hands the new controls back through the reference parameters, so the
    // members are set only after it has run. A null dropDown means a row without a drop-down, as
    // for the path style, whose four segments cover the values it shows.
    auto segmentsRow = [this](int row, const char *title, SegmentedControl *&segments, int count,
                              QToolButton **dropDown, QToolButton *&reset) {
        rowLabel(m_view, text(title), row);
        segments = makeSegments(m_view, count, SegmentedControl::TrackingSelectOne);
        if (dropDown)
            *dropDown = makeDropDownButton(m_view);
        // These reset buttons are made without aspects and do nothing until the table at the end
        // of the constructor connects them.
        reset = makeResetButton();
        if (dropDown)
            fillRow(m_view, row, {segments, *dropDown}, reset);
        else
            fillRow(m_view, row, {segments}, reset);
    };
    segmentsRow(1, "relation_style_path_style", m_pathStyleSegments, 4, nullptr, m_defaultPathStyleButton);
    segmentsRow(2, "relation_style_line_style", m_lineStyleSegments, 3, &m_lineStyleDropDown,
                m_defaultLineStyleBtn);
    segmentsRow(4, "relation_style_source_arrow", m_sourceArrowSegments, 3, &m_sourceArrowDropDown,
                m_defaultSourceArrowButton);
    segmentsRow(5, "relation_style_target_arrow", m_targetArrowSegments, 3, &m_targetArrowDropDown,
                m_defaultTargetArrowButton);
    // Rows are placed by number, so the line width lands in row 3, between the line style and the
    // arrows, although it is created after them.
    rowLabel(m_view, text("relation_style_line_width"), 3);
    m_lineWidthPopup = new QComboBox(m_view);
    m_lineWidthPopup->setToolTip(text("relation_style_line_width"));
    loadWidthItems(m_lineWidthPopup, lineWidths, int(std::size(lineWidths)));
    m_defaultLineWidthBtn = makeResetButton();
    fillRow(m_view, 3, {m_lineWidthPopup}, m_defaultLineWidthBtn);
    rowLabel(m_view, text("relation_style_color"), 6);
    m_colorWell = new ColorWell(m_view);
    m_colorWell->setToolTip(text("relation_style_color"));
    m_defaultColorBtn = makeResetButton();
    fillRow(m_view, 6, {m_colorWell}, m_defaultColorBtn);

    // The pictures come from the same arrays that clicks send from. The third one is replaced
    // later when an element has a style that is not in its array.
    for (int i = 0; i < 3; ++i) {
        m_lineStyleSegments->setImage(i, relationLineStyleImage(m_defaultLineStyles[i]));
        m_sourceArrowSegments->setImage(i, relationArrowStyleImage(m_defaultSourceArrows[i], true));
        m_targetArrowSegments->setImage(i, relationArrowStyleImage(m_defaultTargetArrows[i], false));
    }
    for (int i = 0; i < 4; ++i) {
        m_pathStyleSegments->setToolTip(i, relationPathStyleTitle(i));
        m_pathStyleSegments->setImage(i, relationPathStyleImage(i));
    }
    for (int i = 0; i < 3; ++i) {
        m_lineStyleSegments->setToolTip(i, text("relation_style_line_style"));
        m_sourceArrowSegments->setToolTip(i, text("relation_style_source_arrow"));
        m_targetArrowSegments->setToolTip(i, text("relation_style_target_arrow"));
    }
    for (SegmentedControl *segments :
         {m_pathStyleSegments, m_lineStyleSegments, m_sourceArrowSegments, m_targetArrowSegments})
        segments->sizeToFit();

    // Looks up the map when a control is used, not when it is connected, so a command goes to the
    // map loaded at that moment and is dropped when there is none.
    auto send = [this](auto command) {
        if (MindMap *map = mindMap())
            command(map);
    };
    connect(m_pathStyleSegments, &SegmentedControl::clicked, this, [send](int segment) {
        if (segment >= 0)
            send([segment](MindMap *map) { map->changePathStyle(segment); });
    });
    // The value is read from the array at the click, because the third slot may have changed since
    // the connection was made; the arrow rows work the same way.
    connect(m_lineStyleSegments, &SegmentedControl::clicked, this, [this, send](int segment) {
        if (segment >= 0)
            send([this, segment](MindMap *map) { map->changeLineStyle(m_defaultLineStyles[segment]); });
    });
    connect(m_sourceArrowSegments, &SegmentedControl::clicked, this, [this, send](int segment) {
        if (segment >= 0)
            send([this, segment](MindMap *map) {
                map->changeSourceArrowStyle(m_defaultSourceArrows[segment]);
            });
    });
    connect(m_targetArrowSegments, &SegmentedControl::clicked, this, [this, send](int segment) {
        if (segment >= 0)
            send([this, segment](MindMap *map) {
                map->changeTargetArrowStyle(m_defaultTargetArrows[segment]);
            });
    });
    connect(m_lineWidthPopup, &QComboBox::activated, this, [this, send](int index) {
        const double width = m_lineWidthPopup->itemData(index).toDouble();
        send([width](MindMap *map) { map->changeStrokeWidth(width); });
    });
    // The colour is sent under NodeStyle's stroke bit, the aspect changeElementColor is given for
    // strokes elsewhere too, while the reset button and its state use RelationStyle's own
    // ColorBit.
    connect(m_colorWell, &ColorWell::colorSelected, this, [this] {
        sendPickedColor(m_colorWell, [this](MindMap *map) {
            map->changeElementColor(m_colorWell->color(), NodeStyle::StrokeColorBit);
        });
    });
    connect(m_lineStyleDropDown, &QToolButton::clicked, this,
            [this] { popUpUnder(m_lineStyleDropDown, makeLineStyleMenu()); });
    connect(m_sourceArrowDropDown, &QToolButton::clicked, this,
            [this] { popUpUnder(m_sourceArrowDropDown, makeSourceArrowMenu()); });
    connect(m_targetArrowDropDown, &QToolButton::clicked, this,
            [this] { popUpUnder(m_targetArrowDropDown, makeTargetArrowMenu()); });
    // Pairs each button with the bit it clears. updateWithSelected enables the buttons by the same
    // pairs, so a new property needs an entry in both places.
    const std::pair<QToolButton *, CustomizedProps> resets[] = {
        {m_defaultPathStyleButton, RelationStyle::PathStyleBit},
        {m_defaultLineStyleBtn, RelationStyle::LineStyleBit},
        {m_defaultLineWidthBtn, RelationStyle::LineWidthBit},
        {m_defaultSourceArrowButton, RelationStyle::SourceArrowBit},
        {m_defaultTargetArrowButton, RelationStyle::TargetArrowBit},
        {m_defaultColorBtn, RelationStyle::ColorBit}};
    // The capture copies bit into a variable of the lambda, since C++17 does not let a lambda
    // capture a structured binding by its name alone.
    for (const auto &[button, bit] : resets)
        connect(button, &QToolButton::clicked, this, [send, bit = bit] {
            send([bit](MindMap *map) { map->clearStyleCustomizationAspects(bit); });
        });
}

QList<QToolButton *> RelationStyleViewController::resetButtons() const {
    return {m_defaultPathStyleButton,   m_defaultLineStyleBtn,      m_defaultLineWidthBtn,
            m_defaultSourceArrowButton, m_defaultTargetArrowButton, m_defaultColorBtn};
}

// Shows a relation of either kind and returns early for anything else, leaving the controls as
// they were.
void RelationStyleViewController::updateWithSelected(MindMapElement *element, bool readWrite) {
    if (!element || !element->isLinkType())
        return;
    auto *relation = static_cast<MindMapRelation *>(element);
    RelationStyle *style = relation->style();
    setPathStyle(style->relationPathStyle());
    setLineStyle(style->lineStyle());
    setLineWidth(style->lineWidth());
    setSourceArrow(style->sourceArrowStyle());
    setTargetArrow(style->targetArrowStyle());
    // While the dialog is open on this same relation, its well keeps the colour being picked; a
    // different relation's colour is loaded regardless. The check has to come before set() below,
    // which would make it always true.
    if (!(m_loadedElement.is(element) && m_colorWell->isActive()))
        m_colorWell->setColor(relation->strokeColor());
    m_loadedElement.set(element);
    for (QWidget *control :
         std::initializer_list<QWidget *>{m_pathStyleSegments, m_lineStyleSegments, m_sourceArrowSegments,
                                          m_targetArrowSegments, m_lineStyleDropDown, m_sourceArrowDropDown,
                                          m_targetArrowDropDown, m_lineWidthPopup, m_colorWell})
        control->setEnabled(readWrite);
    const CustomizedProps props = style->customizedProps();
    m_defaultPathStyleButton->setEnabled(readWrite && (props & RelationStyle::PathStyleBit));
    m_defaultLineStyleBtn->setEnabled(readWrite && (props & RelationStyle::LineStyleBit));
    m_defaultLineWidthBtn->setEnabled(readWrite && (props & RelationStyle::LineWidthBit));
    m_defaultSourceArrowButton->setEnabled(readWrite && (props & RelationStyle::SourceArrowBit));
    m_defaultTargetArrowButton->setEnabled(readWrite && (props & RelationStyle::TargetArrowBit));
    m_defaultColorBtn->setEnabled(readWrite && (props & RelationStyle::ColorBit));
}

bool RelationStyleViewController::isColorWellActive() const {
    return m_colorWell->isActive();
}

// Only a change to hidden deactivates the well; a repeated call with the same state returns at
// once.
void RelationStyleViewController::setHidden(bool hidden) {
    if (hidden == m_hidden)
        return;
    StyleInspectorSubViewController::setHidden(hidden);
    if (hidden)
        m_colorWell->deactivate();
}

void RelationStyleViewController::setPathStyle(int style) {
    showOnFourSegments(style, m_pathStyle, m_pathStyleSegments);
}

// A style without a picture selects no segment and leaves the third slot alone; the arrow setters
// below follow the same rule with slots of their own.
void RelationStyleViewController::setLineStyle(int style) {
    showOnThreeSegments(style, m_lineStyle, m_defaultLineStyles, m_lineStyleSegments,
                        [](int value) { return pictureIfAny(relationLineStyleImage(value)); });
}

void RelationStyleViewController::setSourceArrow(int style) {
    showOnThreeSegments(style, m_sourceArrow, m_defaultSourceArrows, m_sourceArrowSegments,
                        [](int value) { return pictureIfAny(relationArrowStyleImage(value, true)); });
}

void RelationStyleViewController::setTargetArrow(int style) {
    showOnThreeSegments(style, m_targetArrow, m_defaultTargetArrows, m_targetArrowSegments,
                        [](int value) { return pictureIfAny(relationArrowStyleImage(value, false)); });
}

void RelationStyleViewController::setLineWidth(double width) {
    showWidth(width, m_lineWidth, m_lineWidthPopup);
}

// Builds the menu for one drop-down, with the button as its parent. Any kind other than the line
// style or the source is treated as the target.
QMenu *RelationStyleViewController::makeDropDownMenu(int kind) {
    QToolButton *button = kind == LineStyleDropDown ? m_lineStyleDropDown
                          : kind == SourceDropDown  ? m_sourceArrowDropDown
                                                    : m_targetArrowDropDown;
    auto *menu = new QMenu(button);
    // The two arrow flags run opposite ways: true stands for the target when filling this menu,
    // but for the source when relationArrowStyleImage is asked for a picture.
    if (kind == LineStyleDropDown)
        fillRelationLineStyleMenu(menu);
    else
        fillRelationArrowStyleMenu(menu, kind == TargetDropDown);
    tickItem(menu, kind == LineStyleDropDown ? m_lineStyle
                   : kind == SourceDropDown  ? m_sourceArrow
                                             : m_targetArrow);
    // kind is captured by value because the menu stays open after this method has returned. The
    // map is looked up at the choice, since it may have gone in the meantime.
    connect(menu, &QMenu::triggered, this, [this, kind](QAction *item) {
        MindMap *map = mindMap();
        if (!map)
            return;
        const int value = int(styleItemTag(item));
        if (kind == LineStyleDropDown)
            map->changeLineStyle(value);
        else if (kind == SourceDropDown)
            map->changeSourceArrowStyle(value);
        else
            map->changeTargetArrowStyle(value);
    });
    return menu;
}

QMenu *RelationStyleViewController::makeLineStyleMenu() {
    return makeDropDownMenu(LineStyleDropDown);
}
QMenu *RelationStyleViewController::makeSourceArrowMenu() {
    return makeDropDownMenu(SourceDropDown);
}
QMenu *RelationStyleViewController::makeTargetArrowMenu() {
    return makeDropDownMenu(TargetDropDown);
}

// ---- MapStyleViewController ---------------------------------------------------------------------

MapStyleViewController::MapStyleViewController(MindMapEditor *editor)
    : StyleInspectorSubViewController(editor, QStringLiteral("MapStyleViewController")) {
    addCaption(text("map_style_dialog_title"));
    rowLabel(m_view, text("global_style_options_auto_number_style"), 1);
    m_autonumberingPopup = new QComboBox(m_view);
    // The items carry no data: their position, 0 to 2, is cast straight to the style when one is
    // chosen, so the order must match the enum. The connection styles below work the same way.
    for (int i = 0; i < 3; ++i)
        m_autonumberingPopup->addItem(autoNumberStyleShortTitle(i));
    fillRow(m_view, 1, {m_autonumberingPopup});

    rowLabel(m_view, text("map_style_connections_condensed"), 2);
    m_connectionStylePopup = new QComboBox(m_view);
    for (int i = 0; i < 3; ++i)
        m_connectionStylePopup->addItem(connectionStyleShortTitle(i));
    m_defaultConnectionStyleButton = makeResetButton();
    fillRow(m_view, 2, {m_connectionStylePopup}, m_defaultConnectionStyleButton);

    rowLabel(m_view, text("map_style_background_color_section"), 3);
    m_backgroundColorWell = new ColorWell(m_view);
    m_defaultBackgroundColorButton = makeResetButton();
    fillRow(m_view, 3, {m_backgroundColorWell}, m_defaultBackgroundColorButton);

    rowLabel(m_view, text("map_style_checkbox_color_section"), 4);
    m_checkboxColorWell = new ColorWell(m_view);
    m_makeCheckboxColorTintedBtn = new QToolButton(m_view);
    m_makeCheckboxColorTintedBtn->setText(autoColorTitle());
    m_makeCheckboxColorTintedBtn->setToolTip(text("color_make_auto_tinted"));
    m_defaultCheckboxColorButton = makeResetButton();
    fillRow(m_view, 4, {m_checkboxColorWell, m_makeCheckboxColorTintedBtn}, m_defaultCheckboxColorButton);

    // This row has neither label nor reset button, so it skips fillRow and puts the stretch first
    // to move the button to the far end.
    QHBoxLayout *more = rowOf(m_view, 5);
    m_mindMapStyleButton = new QToolButton(m_view);
    m_mindMapStyleButton->setText(text("more_button_title") + QChar(0x2026));
    more->addStretch(1);
    more->addWidget(m_mindMapStyleButton);

    auto send = [this](auto command) {
        if (MindMap *map = mindMap())
            command(map);
    };
    connect(m_autonumberingPopup, &QComboBox::activated, this, [send](int index) {
        send([index](MindMap *map) { map->changeAutoNumberingStyle(AutoNumberStyle(index)); });
    });
    connect(m_connectionStylePopup, &QComboBox::activated, this, [send](int index) {
        send([index](MindMap *map) { map->changeConnectionStyle(ConnectionStyle(index)); });
    });
    // Background and checkbox colours use sendPickedColor as well, so one drag in the dialog does
    // not leave a step for each colour it passes.
    connect(m_backgroundColorWell, &ColorWell::colorSelected, this, [this] {
        sendPickedColor(m_backgroundColorWell,
                        [this](MindMap *map) { map->changeBackgroundColor(m_backgroundColorWell->color()); });
    });
    connect(m_checkboxColorWell, &ColorWell::colorSelected, this, [this] {
        sendPickedColor(m_checkboxColorWell,
                        [this](MindMap *map) { map->changeCheckboxColor(m_checkboxColorWell->color()); });
    });
    // A clear checkbox colour stands for automatic tinting, and updateWithSelected shows a tinted
    // style as a clear well in return.
    connect(m_makeCheckboxColorTintedBtn, &QToolButton::clicked, this,
            [send] { send([](MindMap *map) { map->changeCheckboxColor(Color::clear()); }); });
    // The map's own style dialog.
    connect(m_mindMapStyleButton, &QToolButton::clicked, this,
            [send] { send([](MindMap *map) { map->editMindMapStyle(); }); });
    // These bits belong to the map's style, so the buttons call clearMapStyleCustomizationAspects
    // and do not touch the selected elements.
    const std::pair<QToolButton *, CustomizedProps> resets[] = {
        {m_defaultConnectionStyleButton, MindMapStyleBase::ConnectionStyleBit},
        {m_defaultBackgroundColorButton, MindMapStyleBase::BackgroundColorBit},
        {m_defaultCheckboxColorButton, MindMapStyleBase::CheckboxColorBit}};
    for (const auto &[button, bit] : resets)
        connect(button, &QToolButton::clicked, this, [send, bit = bit] {
            send([bit](MindMap *map) { map->clearMapStyleCustomizationAspects(bit); });
        });
}

// The map's own section is filled only when no element is focused and a map with a style is
// loaded; otherwise the controls keep what they show.
void MapStyleViewController::updateWithSelected(MindMapElement *element, bool readWrite) {
    MindMap *map = mindMap();
    if (element || !map || !map->style())
        return;
    const std::shared_ptr<MindMapStyle> &style = map->style();
    setAutoNumberStyle(map->autoNumberStyle());
    setConnectionStyle(style->connectionStyle());
    // An open well is left alone so a refresh does not replace the colour being picked. No element
    // needs comparing here, as the well always stands for the map.
    if (!m_backgroundColorWell->isActive())
        m_backgroundColorWell->setColor(style->backgroundColor());
    if (!m_checkboxColorWell->isActive())
        m_checkboxColorWell->setColor(style->tintedCheckboxColor() ? Color::clear() : style->checkboxColor());
    for (QWidget *control : std::initializer_list<QWidget *>{
             m_autonumberingPopup, m_connectionStylePopup, m_backgroundColorWell, m_checkboxColorWell,
             m_makeCheckboxColorTintedBtn, m_mindMapStyleButton})
        control->setEnabled(readWrite);
    const CustomizedProps props = style->customizedProps();
    m_defaultConnectionStyleButton->setEnabled(readWrite && (props & MindMapStyleBase::ConnectionStyleBit));
    m_defaultBackgroundColorButton->setEnabled(readWrite && (props & MindMapStyleBase::BackgroundColorBit));
    m_defaultCheckboxColorButton->setEnabled(readWrite && (props & MindMapStyleBase::CheckboxColorBit));
}

bool MapStyleViewController::isColorWellActive() const {
    return m_backgroundColorWell->isActive() || m_checkboxColorWell->isActive();
}

// Follows the colour sections: becoming hidden deactivates both wells, and becoming visible
// changes only the flag.
void MapStyleViewController::setHidden(bool hidden) {
    if (hidden == m_hidden)
        return;
    StyleInspectorSubViewController::setHidden(hidden);
    if (hidden) {
        m_backgroundColorWell->deactivate();
        m_checkboxColorWell->deactivate();
    }
}

// The pop-up has three items, so a style outside 0 to 2 gives index -1 and an empty field instead
// of a misleading entry. setConnectionStyle does the same.
void MapStyleViewController::setAutoNumberStyle(int style) {
    if (style == m_autoNumberStyle)
        return;
    m_autoNumberStyle = style;
    setComboIndexQuietly(m_autonumberingPopup, style >= 0 && style < 3 ? style : -1);
}

void MapStyleViewController::setConnectionStyle(int style) {
    if (style == m_connectionStyle)
        return;
    m_connectionStyle = style;
    setComboIndexQuietly(m_connectionStylePopup, style >= 0 && style < 3 ? style : -1);
}

} // namespace quorvix
