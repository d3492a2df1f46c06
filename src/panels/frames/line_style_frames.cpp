/*
 * Two forms for editing line and border settings: one for the relations between topics, one for
 * the border of a topic group. Both build their controls in the constructor, fill them from a
 * style passed to the load method and write them to a style passed to the commit method. The
 * relation form describes its attributes once, as rows that tie a check box, a style bit, a
 * control, a getter and a setter together, and runs load and commit through those rows. The group
 * form has no check boxes and copies its values by hand. In both, m_loading is raised during a
 * load, so that handlers can tell values set by code from choices made by the user.
 */
#include "panels/frames/line_style_frames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QToolButton>

#include "panels/style/color_well.h"
#include "panels/style/style_images.h"
#include "platform/string_table.h"
#include "styles/node_group_style.h"
#include "styles/relation_style.h"
#include "styles/rgb_normalization.h"
#include "window/kit/scoped_raise.h"
#include "window/kit/segmented_control.h"
#include "window/kit/view_layout_helpers.h"

namespace quorvix {

namespace {

// Sets a flag for the length of a load.
class LoadingFlag {
public:
    // Raises the flag for the enclosing scope. Two of these must not be nested on one flag,
    // because the inner one would clear it while the outer load is still running.
    explicit LoadingFlag(bool &flag) : m_flag(flag) { m_flag = true; }
    // Clears the flag on any way out of the scope, and sets it to false rather than to the value
    // it had before.
    ~LoadingFlag() { m_flag = false; }

private:
    // A reference, so the flag has to outlive this object; a member of the frame being loaded
    // does.
    bool &m_flag;
};

} // namespace

// ---- RelationStyleFrame ----

RelationStyleFrame::RelationStyleFrame(QWidget *parent) : CustomizableStyleFrame(parent) {
    setObjectName(QStringLiteral("RelationStyleView"));
    m_lineStyleCheck = makeFrameCheck(this, "lineStyleCheck", "rel_style_frame_line_style");
    m_lineWidthCheck = makeFrameCheck(this, "lineWidthCheck", "rel_style_frame_line_width");
    m_pathStyleCheck = makeFrameCheck(this, "pathStyleCheck", "rel_style_frame_path_style");
    m_sourceArrowStyleCheck = makeFrameCheck(this, "sourceArrowStyleCheck", "rel_style_frame_source_arrow");
    m_targetArrowStyleCheck = makeFrameCheck(this, "targetArrowStyleCheck", "rel_style_frame_target_arrow");
    m_colorCheck = makeFrameCheck(this, "colorCheck", "relation_style_custom_color");

    m_lineStylePopup = new QComboBox(this);
    m_lineStylePopup->setObjectName(QStringLiteral("lineStylePopup"));
    m_lineStylePopup->setIconSize(QSize(48, 16));
    fillPopupFromMenu(m_lineStylePopup, [](QMenu *menu) { fillRelationLineStyleMenu(menu); });
    m_sourceArrowPopup = new QComboBox(this);
    m_sourceArrowPopup->setObjectName(QStringLiteral("sourceArrowPopup"));
    // The second argument is the one difference between the two arrow menus: false for the source
    // end, true for the target end.
    fillPopupFromMenu(m_sourceArrowPopup, [](QMenu *menu) { fillRelationArrowStyleMenu(menu, false); });
    m_targetArrowPopup = new QComboBox(this);
    m_targetArrowPopup->setObjectName(QStringLiteral("targetArrowPopup"));
    fillPopupFromMenu(m_targetArrowPopup, [](QMenu *menu) { fillRelationArrowStyleMenu(menu, true); });
    m_pathStyleSegments =
        makeValueSegments(this, "pathStyleSegments", 4, relationPathStyleImage, relationPathStyleTitle);
    // A style keeps a line's width only when it is above zero (a width of zero is read back as
    // none at all), so the thinnest choice is the first step above it.
    m_lineWidth = FrameValueSlider::create(this, "lineWidthSlider", 1, 0.1, 20.0);
    // QSlider knows whole-number positions, so widths go through m_lineWidth; the plain slider
    // pointer is for the layout and the signals.
    m_lineWidthSlider = m_lineWidth->slider();
    m_lineWidthLabel = makeFrameValueLabel(this, "lineWidthLabel");
    m_colorWell = new ColorWell(this);
    m_colorWell->setObjectName(QStringLiteral("colorWell"));

    QGridLayout *grid = makeFrameGrid(this);
    addFrameRow(grid, m_lineStyleCheck, m_lineStylePopup);
    addFrameRow(grid, m_lineWidthCheck, m_lineWidthSlider, m_lineWidthLabel);
    addFrameRow(grid, m_pathStyleCheck, m_pathStyleSegments);
    addFrameRow(grid, m_sourceArrowStyleCheck, m_sourceArrowPopup);
    addFrameRow(grid, m_targetArrowStyleCheck, m_targetArrowPopup);
    addFrameRow(grid, m_colorCheck, m_colorWell);

    // activated is emitted when the user picks an entry and not when code sets the index, so
    // filling the popups in a load does not count as a choice.
    tickOnChoice(m_lineStylePopup, &QComboBox::activated, m_lineStyleCheck);
    tickOnChoice(m_sourceArrowPopup, &QComboBox::activated, m_sourceArrowStyleCheck);
    tickOnChoice(m_targetArrowPopup, &QComboBox::activated, m_targetArrowStyleCheck);
    tickOnChoice(m_pathStyleSegments, &SegmentedControl::clicked, m_pathStyleCheck);
    // The width has its own handler because the number beside the slider has to follow as well.
    // valueChanged also fires when code moves the slider, which is why the handler passes
    // m_loading on.
    connect(m_lineWidthSlider, &QSlider::valueChanged, this, &RelationStyleFrame::lineWidthSelected);
    tickOnChoice(m_colorWell, &ColorWell::colorSelected, m_colorCheck);
    for (QCheckBox *check : {m_lineStyleCheck, m_lineWidthCheck, m_pathStyleCheck, m_sourceArrowStyleCheck,
                             m_targetArrowStyleCheck, m_colorCheck})
        connect(check, &QCheckBox::clicked, this, [this] {
            if (!m_loading)
                attributesChanged();
        });
    // The rows take pointers to the checks and controls, so those must exist by now.
    addRelationRows();
    updateButtonImagePositions(this);
    // Works out the layout at once instead of waiting for the next layout event.
    grid->activate();
}

void RelationStyleFrame::addRelationRows() {
    // In each row the bit, the getter and the setter must name the same attribute as the check and
    // the control. Popups and segments hand over a numeric tag, which the setter casts to the
    // enum. The order of the rows differs from what is seen on screen, which the grid in the
    // constructor decides.
    addPopupRow(
        m_rows, m_sourceArrowStyleCheck, RelationStyle::SourceArrowBit, m_sourceArrowPopup,
        [](const RelationStyle &s) { return s.sourceArrowStyle(); },
        [](RelationStyle &s, qint64 tag) { s.setSourceArrowStyle(RelationArrowStyle(tag)); }, true);
    addPopupRow(
        m_rows, m_targetArrowStyleCheck, RelationStyle::TargetArrowBit, m_targetArrowPopup,
        [](const RelationStyle &s) { return s.targetArrowStyle(); },
        [](RelationStyle &s, qint64 tag) { s.setTargetArrowStyle(RelationArrowStyle(tag)); }, true);
    addSegmentsRow(
        m_rows, m_pathStyleCheck, RelationStyle::PathStyleBit, m_pathStyleSegments,
        [](const RelationStyle &s) { return s.relationPathStyle(); },
        [](RelationStyle &s, qint64 tag) { s.setRelationPathStyle(RelationPathStyle(tag)); }, true);
    addPopupRow(
        m_rows, m_lineStyleCheck, RelationStyle::LineStyleBit, m_lineStylePopup,
        [](const RelationStyle &s) { return s.lineStyle(); },
        [](RelationStyle &s, qint64 tag) { s.setLineStyle(RelationLineStyle(tag)); }, true);
    // The row gets a bare pointer while the frame keeps m_lineWidth, and the last lambda lets the
    // row call the frame's own handler for the width.
    addSliderRow(
        m_rows, m_lineWidthCheck, RelationStyle::LineWidthBit, m_lineWidth.get(),
        [](const RelationStyle &s) { return s.lineWidth(); },
        [](RelationStyle &s, double width) { s.setLineWidth(width); }, [this] { lineWidthSelected(); });
    addColorRow(
        m_rows, m_colorCheck, RelationStyle::ColorBit, m_colorWell, normalizedDarkGrayColor,
        [](const RelationStyle &s) { return s.color(); },
        [](RelationStyle &s, const OptionalColor &c) { s.setColor(c); });
}

void RelationStyleFrame::loadFromRelationStyle(const RelationStyle *style) {
    if (!style)
        return;
    // Covers the whole load, because moving the width slider emits signals while the rows are
    // being filled.
    ScopedRaise loading(m_loading);
    // The rows take two style arguments; a relation style serves as both, here and in the commit.
    m_rows.load(*style, *style, m_implicitCustomProps);
}

void RelationStyleFrame::commitToRelationStyle(RelationStyle *style) {
    if (!style)
        return;
    // Lives until the method returns, so the setters called by the rows all fall into one batch.
    StyleUpdateBatch batch(style);
    m_rows.commit(*style, *style, m_implicitCustomProps);
}

// Runs on slider signals and is also handed to the width row as its callback, so it must work
// during a load and after a user's move.
void RelationStyleFrame::lineWidthSelected() {
    m_lineWidth->showMoved(m_loading, m_lineWidthLabel);
    valueChosen(m_lineWidthCheck);
}

void RelationStyleFrame::makeImplicitCustomProps() {
    // The change is one-way and done once: a second call would try to replace check boxes that
    // have already been turned into labels.
    if (m_implicitCustomProps)
        return;
    // Later loads and commits pass this flag to the rows. Call this before loading a style, or
    // that load will have run under the other setting.
    m_implicitCustomProps = true;
    replaceFrameCheckboxWithLabel(this, m_lineStyleCheck, QStringLiteral("relation_style_line_style"));
    replaceFrameCheckboxWithLabel(this, m_pathStyleCheck, QStringLiteral("relation_style_path_style"));
    replaceFrameCheckboxWithLabel(this, m_sourceArrowStyleCheck,
                                  QStringLiteral("relation_style_source_arrow"));
    replaceFrameCheckboxWithLabel(this, m_targetArrowStyleCheck,
                                  QStringLiteral("relation_style_target_arrow"));
}

// ---- NodeGroupStyleFrame ----

NodeGroupStyleFrame::NodeGroupStyleFrame(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("NodeGroupStyleFrame"));
    // Plain labels stand where the relation form has check boxes, so there is no way here to leave
    // a single attribute out of the commit.
    auto label = [this](const char *key) { return new QLabel(frameText(key), this); };
    m_borderStyleLabel = label("node_style_border_style");
    m_strokeStyleLabel = label("relation_style_line_style");
    m_borderWidthLabel = label("node_style_border_width");
    m_fillColorLabel = label("node_style_fill_color");
    m_strokeColorLabel = label("node_style_stroke_color");
    m_paddingLabel = label("group_border_style_margin");
    m_borderWidthValueLabel = makeFrameValueLabel(this, "borderWidthValueLabel");
    m_paddingValueLabel = makeFrameValueLabel(this, "paddingValueLabel");

    m_borderStyleSegments =
        makeValueSegments(this, "borderStyleSegments", 8, groupBorderStyleImage, groupBorderStyleTitle);
    m_strokeStyleSegments =
        makeValueSegments(this, "strokeStyleSegments", 4, borderStrokeStyleImage, borderStrokeStyleTitle);
    // The range starts at 0.0, where the relation line starts at 0.1, so a group border may have
    // no width at all.
    m_borderWidth = FrameValueSlider::create(this, "borderWidthSlider", 2, 0.0, 20.0);
    m_borderWidthSlider = m_borderWidth->slider();
    m_padding = FrameValueSlider::create(this, "paddingSlider", 0, 0.0, 60.0);
    m_paddingSlider = m_padding->slider();
    m_fillColorWell = new ColorWell(this);
    m_fillColorWell->setObjectName(QStringLiteral("fillColorWell"));
    m_transparentButton = makeTransparentButton(this);
    m_strokeColorWell = new ColorWell(this);
    m_strokeColorWell->setObjectName(QStringLiteral("strokeColorWell"));

    QGridLayout *grid = makeFrameGrid(this);
    addFrameRow(grid, m_borderStyleLabel, m_borderStyleSegments);
    addFrameRow(grid, m_strokeStyleLabel, m_strokeStyleSegments);
    addFrameRow(grid, m_borderWidthLabel, m_borderWidthSlider, m_borderWidthValueLabel);
    addFrameRow(grid, m_fillColorLabel, m_fillColorWell, m_transparentButton);
    addFrameRow(grid, m_strokeColorLabel, m_strokeColorWell);
    addFrameRow(grid, m_paddingLabel, m_paddingSlider, m_paddingValueLabel);

    // Just the button and the two sliders need handlers. The segments and colour wells are not
    // connected here; the commit reads their state directly.
    connect(m_transparentButton, &QToolButton::clicked, this, &NodeGroupStyleFrame::transparentButtonClicked);
    connect(m_borderWidthSlider, &QSlider::valueChanged, this, &NodeGroupStyleFrame::borderWidthSelected);
    connect(m_paddingSlider, &QSlider::valueChanged, this, &NodeGroupStyleFrame::paddingSelected);
    grid->activate();
}

void NodeGroupStyleFrame::loadFromNodeGroupStyle(const NodeGroupStyle *style) {
    if (!style)
        return;
    // Has to precede the slider loads below, since their valueChanged signals run the handlers at
    // once.
    LoadingFlag loading(m_loading);
    m_borderStyleSegments->setSelectedSegment(segmentWithTag(m_borderStyleSegments, style->borderStyle()));
    m_strokeStyleSegments->setSelectedSegment(segmentWithTag(m_strokeStyleSegments, style->strokeStyle()));
    m_borderWidth->load(style->borderWidth());
    m_fillColorWell->setColor(style->fillColor());
    m_strokeColorWell->setColor(style->strokeColor());
    m_padding->load(double(style->padding()));
    // A slider emits valueChanged only if its position really changes. Loading a padding of 0 into
    // a slider already at 0 emits nothing, so both labels are refreshed by direct calls, still
    // under the loading flag.
    borderWidthSelected();
    paddingSelected();
}

void NodeGroupStyleFrame::commitToNodeGroupStyle(NodeGroupStyle *style) {
    if (!style)
        return;
    // Groups the setters below into one batch that closes when the method returns.
    StyleUpdateBatch batch(style);
    // A negative index means that no segment is selected; the style then keeps the value it has.
    // The same goes for the stroke style, while the widths and colours below are written in any
    // case.
    if (m_borderStyleSegments->selectedSegment() >= 0)
        style->setBorderStyle(GroupBorderStyle(m_borderStyleSegments->selectedSegment()));
    if (m_strokeStyleSegments->selectedSegment() >= 0)
        style->setStrokeStyle(BorderStrokeStyle(m_strokeStyleSegments->selectedSegment()));
    style->setBorderWidth(m_borderWidth->value());
    style->setFillColor(m_fillColorWell->color());
    style->setStrokeColor(m_strokeColorWell->color());
    // Padding is a whole number in the style, and the cast cuts off any fraction: 12.9 would
    // become 12.
    style->setPadding(qint64(m_padding->value()));
}

void NodeGroupStyleFrame::transparentButtonClicked() {
    m_fillColorWell->deactivate();
    // Transparent is an ordinary colour value here: the clear colour goes into the well, and the
    // next commit stores it as the fill. The style itself is not touched by the click.
    m_fillColorWell->setColor(normalizedClearColor());
}

// Covers both wells of this frame; a well added to the frame has to be added here too.
void NodeGroupStyleFrame::deactivateColorWells() {
    m_fillColorWell->deactivate();
    m_strokeColorWell->deactivate();
}

// Called by the slider's signal and directly at the end of a load; m_loading tells showMoved which
// of the two it is.
void NodeGroupStyleFrame::borderWidthSelected() {
    m_borderWidth->showMoved(m_loading, m_borderWidthValueLabel);
}

// Works like the border width handler, with the padding slider and its own value label.
void NodeGroupStyleFrame::paddingSelected() {
    m_padding->showMoved(m_loading, m_paddingValueLabel);
}

} // namespace quorvix
