#include "panels/frames/text_style_frames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QToolButton>

#include <cmath>

#include "panels/style/color_well.h"
#include "panels/style/style_images.h"
#include "platform/string_table.h"
#include "styles/node_style.h"
#include "styles/rgb_normalization.h"
#include "styles/text_style.h"
#include "window/kit/segmented_control.h"
#include "window/kit/view_layout_helpers.h"

namespace quorvix {

namespace {

double roundHalfAwayFromZero(double v) {
    return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
}

constexpr int cFirstFontSize = 8;
constexpr int cLastFontSize = 30;
// The alignment segments, left to right.
constexpr int cAlignmentOrder[3] = {AlignLeft, AlignCenter, AlignRight};

} // namespace

// ---- BaseTextStyleFrame ----

BaseTextStyleFrame::BaseTextStyleFrame(QWidget *parent) : CustomizableStyleFrame(parent), m_grid(makeFrameGrid(this)) {
    m_styleLabel = new QLabel(this);
    m_styleLabel->setObjectName(QStringLiteral("styleLabel"));
    m_fillColorCheck = makeFrameCheck(this, "fillColorCheck");
    m_fillColorWell = new ColorWell(this);
    m_fillColorWell->setObjectName(QStringLiteral("fillColorWell"));
    m_transparentButton = makeTransparentButton(this);
    m_textColorCheck = makeFrameCheck(this, "textColorCheck");
    m_textColorWell = new ColorWell(this);
    m_textColorWell->setObjectName(QStringLiteral("textColorWell"));
    m_alignmentCheck = makeFrameCheck(this, "alignmentCheck");
    m_alignmentSegments = makeValueSegments(this, "alignmentSegments", 3, textAlignmentImage,
                                            textAlignmentTitle, cAlignmentOrder);

    m_fontGroupLabel = new QLabel(this);
    m_fontCheck = makeFrameCheck(this, "fontCheck");
    m_boldFontCheck = makeFrameCheck(this, "boldFontCheck");
    m_italicFontCheck = makeFrameCheck(this, "italicFontCheck");
    m_strikeThroughFontCheck = makeFrameCheck(this, "strikeThroughFontCheck");
    m_underlineFontCheck = makeFrameCheck(this, "underlineFontCheck");
    m_fontSizeLabel = new QLabel(this);
    m_fontSizePopup = new QComboBox(this);
    m_fontSizePopup->setObjectName(QStringLiteral("fontSizePopup"));
    for (int size = cFirstFontSize; size <= cLastFontSize; ++size)
        m_fontSizePopup->addItem(QString(leftToRightMark) + QString::number(size), size);

    tickOnChoice(m_fillColorWell, &ColorWell::colorSelected, m_fillColorCheck);
    tickOnChoice(m_textColorWell, &ColorWell::colorSelected, m_textColorCheck);
    tickOnChoice(m_alignmentSegments, &SegmentedControl::clicked, m_alignmentCheck);
    connect(m_transparentButton, &QToolButton::clicked, this, &BaseTextStyleFrame::transparentButtonClicked);
    for (QCheckBox *trait :
         {m_boldFontCheck, m_italicFontCheck, m_strikeThroughFontCheck, m_underlineFontCheck})
        connect(trait, &QCheckBox::clicked, this, &BaseTextStyleFrame::fontChanged);
    connect(m_fontSizePopup, &QComboBox::activated, this, &BaseTextStyleFrame::fontSizeChosen);
    for (QCheckBox *check : {m_fillColorCheck, m_textColorCheck, m_alignmentCheck, m_fontCheck})
        connect(check, &QCheckBox::clicked, this, &BaseTextStyleFrame::checkBoxClicked);

    m_grid->addWidget(m_styleLabel, 0, 0, 1, 3);
    addTextRows();
}

void BaseTextStyleFrame::addTextRows() {
    addColorRow(
        m_textRows, m_fillColorCheck, NodeStyle::FillColorBit, m_fillColorWell, normalizedWhiteColor,
        [](const ITextStyle &s) { return s.fillColor(); },
        [](ITextStyle &s, const OptionalColor &c) { s.setFillColor(c); });
    addColorRow(
        m_textRows, m_textColorCheck, NodeStyle::TextColorBit, m_textColorWell, normalizedBlackColor,
        [](const ITextStyle &s) { return s.textColor(); },
        [](ITextStyle &s, const OptionalColor &c) { s.setTextColor(c); });
    addSegmentsRow(
        m_textRows, m_alignmentCheck, NodeStyle::AlignmentBit, m_alignmentSegments,
        [](const ITextStyle &s) { return s.alignment(); },
        [](ITextStyle &s, qint64 tag) { s.setAlignment(TextAlignment(tag)); });
    // The font last: a font that is not customised writes nothing.
    m_textRows.add(
        m_fontCheck, NodeStyle::FontBit,
        [this](const ITextStyle &style, bool customized) {
            m_fontWasCustomized = customized;
            const FontStyle traits = style.fontStyle();
            for (const auto &[check, trait] : fontTraitChecks())
                setCheckBox(check, traits & trait);
            m_loadedFontScale = style.fontScale();
            m_fontSizeChosen = false;
            selectFontSize(m_loadedFontScale * cTextBaseFontSize);
        },
        [this](ITextStyle &style, bool customized) {
            if (!customized)
                return;
            FontStyle traits = 0;
            for (const auto &[check, trait] : fontTraitChecks())
                if (check->isChecked())
                    traits |= trait;
            style.setFontStyle(traits);
            // The size is written when the user chose one, or when the font becomes the
            // style's own here (it then takes the size shown); a size the style already
            // had stays exactly as it was.
            const int index = m_fontSizePopup->currentIndex();
            if (m_fontSizeChosen && index >= 0)
                style.setFontSize(m_fontSizePopup->itemData(index).toInt());
            else if (!m_fontWasCustomized)
                style.setFontScale(m_loadedFontScale);
        });
}

std::array<std::pair<QCheckBox *, FontStyle>, 4> BaseTextStyleFrame::fontTraitChecks() const {
    return {{{m_boldFontCheck, 1},
             {m_italicFontCheck, 2},
             {m_strikeThroughFontCheck, 4},
             {m_underlineFontCheck, 8}}};
}

BaseTextStyleFrame::~BaseTextStyleFrame() = default;

void BaseTextStyleFrame::addRow(QWidget *check, QWidget *value, QWidget *extra, int spacing) {
    addFrameRow(m_grid, check, value, extra, spacing);
}

void BaseTextStyleFrame::addHeading(QLabel *label) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    m_grid->addWidget(label, m_grid->rowCount(), 0, 1, 3);
}

void BaseTextStyleFrame::addColorRows() {
    addRow(m_fillColorCheck, m_fillColorWell, m_transparentButton, 6);
    addRow(m_textColorCheck, m_textColorWell);
}

void BaseTextStyleFrame::addFontRows() {
    addHeading(m_fontGroupLabel);
    m_fontStyleRow = new QWidget(this);
    auto *traits = new QHBoxLayout(m_fontStyleRow);
    traits->setContentsMargins(0, 0, 0, 0);
    traits->setSpacing(10);
    for (QCheckBox *trait :
         {m_boldFontCheck, m_italicFontCheck, m_strikeThroughFontCheck, m_underlineFontCheck})
        traits->addWidget(trait);
    addRow(m_fontCheck, m_fontStyleRow);
    addRow(m_fontSizeLabel, m_fontSizePopup);
}

void BaseTextStyleFrame::finishView() {
    localizeControls();
    updateButtonImagePositions(this);
    m_grid->activate();
}

void BaseTextStyleFrame::localizeControls() {
    m_styleLabel->setText(frameText("style_title"));
    m_alignmentCheck->setText(frameText("node_style_custom_text_alignment"));
    m_fillColorCheck->setText(frameText("node_style_custom_fill_color"));
    m_textColorCheck->setText(frameText("node_style_custom_text_color"));
    m_fontGroupLabel->setText(frameText("text_style_font"));
    m_fontCheck->setText(frameText("style_custom_font"));
    m_boldFontCheck->setText(frameText("node_style_dialog_bold"));
    m_italicFontCheck->setText(frameText("node_style_dialog_italic"));
    m_strikeThroughFontCheck->setText(frameText("node_style_dialog_strike_through"));
    m_underlineFontCheck->setText(frameText("node_style_dialog_underline"));
    m_fontSizeLabel->setText(frameText("node_style_dialog_font_size_label"));
}

void BaseTextStyleFrame::hideFontControls() {
    if (m_fontControlsHidden)
        return;
    m_fontControlsHidden = true;
    for (QWidget *control :
         {static_cast<QWidget *>(m_fontGroupLabel), static_cast<QWidget *>(m_fontSizeLabel),
          static_cast<QWidget *>(m_fontCheck), m_fontStyleRow, static_cast<QWidget *>(m_fontSizePopup)}) {
        if (!control)
            continue;
        m_grid->removeWidget(control);
        control->hide();
    }
}

void BaseTextStyleFrame::selectFontSize(double size) {
    // A size from an earlier load that the list does not hold goes away first.
    for (int i = m_fontSizePopup->count() - 1; i >= 0; --i)
        if (m_fontSizePopup->itemData(i, Qt::UserRole + 1).toBool())
            m_fontSizePopup->removeItem(i);
    const int rounded = int(roundHalfAwayFromZero(size));
    int index = m_fontSizePopup->findData(rounded);
    if (index < 0)
        index = m_fontSizePopup->findData(rounded + 1);
    if (index < 0 && rounded > 0) {
        // Shown as it is, in order, so that a size from elsewhere is not shown as another one.
        int at = 0;
        while (at < m_fontSizePopup->count() && m_fontSizePopup->itemData(at).toInt() < rounded)
            ++at;
        m_fontSizePopup->insertItem(at, QString(leftToRightMark) + QString::number(rounded), rounded);
        m_fontSizePopup->setItemData(at, true, Qt::UserRole + 1);
        index = at;
    }
    if (index < 0)
        index = m_fontSizePopup->findData(9);
    m_fontSizePopup->setCurrentIndex(index);
}

void BaseTextStyleFrame::loadFromITextStyle(const ITextStyle *style, const ElementStyle *element) {
    ++m_loading;
    m_textRows.load(*style, *element, false);
    --m_loading;
}

void BaseTextStyleFrame::commitToITextStyle(ITextStyle *style, ElementStyle *element) {
    m_textRows.commit(*style, *element, false);
}

template <class Style>
void BaseTextStyleFrame::loadStyle(const Style *style, const FramePropertyRows<Style> &rows) {
    if (!style)
        return;
    ++m_loading;
    loadFromITextStyle(style, style);
    rows.load(*style, *style, m_implicitCustomProps);
    --m_loading;
}

template <class Style>
void BaseTextStyleFrame::commitStyle(Style *style, const FramePropertyRows<Style> &rows) {
    if (!style)
        return;
    StyleUpdateBatch batch(style);
    if (m_implicitCustomProps)
        setCheckBox(m_alignmentCheck, true);
    commitToITextStyle(style, style);
    rows.commit(*style, *style, m_implicitCustomProps);
}

bool BaseTextStyleFrame::enterImplicitMode() {
    if (m_implicitCustomProps)
        return false;
    m_implicitCustomProps = true;
    replaceFrameCheckboxWithLabel(this, m_alignmentCheck, QStringLiteral("node_style_text_alignment"));
    return true;
}

void BaseTextStyleFrame::fontChanged() {
    valueChosen(m_fontCheck);
}

void BaseTextStyleFrame::fontSizeChosen() {
    if (m_loading)
        return;
    m_fontSizeChosen = true;
    fontChanged();
}

void BaseTextStyleFrame::checkBoxClicked() {
    if (m_loading)
        return;
    attributesChanged();
}

void BaseTextStyleFrame::transparentButtonClicked() {
    m_fillColorWell->deactivate();
    setCheckBox(m_fillColorCheck, true);
    m_fillColorWell->setColor(normalizedClearColor());
    if (!m_loading)
        attributesChanged();
}

// ---- NodeStyleFrame ----

NodeStyleFrame::NodeStyleFrame(QWidget *parent) : BaseTextStyleFrame(parent) {
    setObjectName(QStringLiteral("NodeStyleView"));
    m_colorsLabel = new QLabel(this);
    m_strokeColorCheck = makeFrameCheck(this, "strokeColorCheck");
    m_strokeColorWell = new ColorWell(this);
    m_strokeColorWell->setObjectName(QStringLiteral("strokeColorWell"));
    m_borderStyleCheck = makeFrameCheck(this, "borderStyleCheck");
    m_borderStyleSegments =
        makeValueSegments(this, "borderStyleSegments", 12, nodeBorderStyleImage, nodeBorderStyleTitle);
    m_strokeStyleCheck = makeFrameCheck(this, "strokeStyleCheck");
    m_strokeStyleSegments =
        makeValueSegments(this, "strokeStyleSegments", 4, borderStrokeStyleImage, borderStrokeStyleTitle);
    m_borderWidthCheck = makeFrameCheck(this, "borderWidthCheck");
    m_borderWidth = FrameValueSlider::create(this, "borderWidthSlider", 2, 0.0, 12.0);
    m_borderWidthSlider = m_borderWidth->slider();
    m_borderWidthLabel = makeFrameValueLabel(this, "borderWidthLabel");

    // Colours first, then the text and the border.
    addHeading(m_colorsLabel);
    addColorRows();
    addRow(m_strokeColorCheck, m_strokeColorWell);
    addRow(alignmentCheck(), alignmentSegments());
    addRow(m_borderStyleCheck, m_borderStyleSegments);
    addRow(m_strokeStyleCheck, m_strokeStyleSegments);
    addRow(m_borderWidthCheck, m_borderWidthSlider, m_borderWidthLabel);
    addFontRows();

    tickOnChoice(m_strokeColorWell, &ColorWell::colorSelected, m_strokeColorCheck);
    tickOnChoice(m_borderStyleSegments, &SegmentedControl::clicked, m_borderStyleCheck);
    tickOnChoice(m_strokeStyleSegments, &SegmentedControl::clicked, m_strokeStyleCheck);
    connect(m_borderWidthSlider, &QSlider::valueChanged, this, &NodeStyleFrame::borderWidthSelected);
    for (QCheckBox *check : {m_strokeColorCheck, m_borderStyleCheck, m_strokeStyleCheck, m_borderWidthCheck})
        connect(check, &QCheckBox::clicked, this, &NodeStyleFrame::checkBoxClicked);

    addColorRow(
        m_nodeRows, m_strokeColorCheck, NodeStyle::StrokeColorBit, m_strokeColorWell, normalizedGrayColor,
        [](const NodeStyle &s) { return s.strokeColor(); },
        [](NodeStyle &s, const OptionalColor &c) { s.setStrokeColor(c); });
    addSegmentsRow(
        m_nodeRows, m_borderStyleCheck, NodeStyle::BorderStyleBit, m_borderStyleSegments,
        [](const NodeStyle &s) { return s.borderStyle(); },
        [](NodeStyle &s, qint64 tag) { s.setBorderStyle(NodeBorderStyle(tag)); }, true);
    addSegmentsRow(
        m_nodeRows, m_strokeStyleCheck, NodeStyle::StrokeStyleBit, m_strokeStyleSegments,
        [](const NodeStyle &s) { return s.strokeStyle(); },
        [](NodeStyle &s, qint64 tag) { s.setStrokeStyle(BorderStrokeStyle(tag)); }, true);
    addSliderRow(
        m_nodeRows, m_borderWidthCheck, NodeStyle::BorderWidthBit, m_borderWidth.get(),
        [](const NodeStyle &s) { return s.borderWidth(); },
        [](NodeStyle &s, double width) { s.setBorderWidth(width); }, [this] { borderWidthSelected(); });
    finishView();
}

void NodeStyleFrame::localizeControls() {
    BaseTextStyleFrame::localizeControls();
    m_borderStyleCheck->setText(frameText("node_style_custom_border_style"));
    m_strokeStyleCheck->setText(frameText("rel_style_frame_line_style"));
    m_borderWidthCheck->setText(frameText("node_style_custom_border_width"));
    m_colorsLabel->setText(frameText("node_style_colors"));
    m_strokeColorCheck->setText(frameText("node_style_custom_stroke_color"));
}

void NodeStyleFrame::loadFromNodeStyle(const NodeStyle *style) {
    loadStyle(style, m_nodeRows);
}

void NodeStyleFrame::commitToNodeStyle(NodeStyle *style) {
    commitStyle(style, m_nodeRows);
}

void NodeStyleFrame::borderWidthSelected() {
    m_borderWidth->showMoved(m_loading, m_borderWidthLabel);
    valueChosen(m_borderWidthCheck);
}

void NodeStyleFrame::makeImplicitCustomProps() {
    if (!enterImplicitMode())
        return;
    replaceFrameCheckboxWithLabel(this, m_borderStyleCheck, QStringLiteral("node_style_border_style"));
    replaceFrameCheckboxWithLabel(this, m_strokeStyleCheck, QStringLiteral("relation_style_line_style"));
}

// ---- TextStyleFrame ----

TextStyleFrame::TextStyleFrame(QWidget *parent) : BaseTextStyleFrame(parent) {
    setObjectName(QStringLiteral("TextStyleView"));
    m_callOutCheck = makeFrameCheck(this, "callOutCheck");
    m_callOutSegments = makeValueSegments(this, "callOutSegments", 3, callOutStyleImage);
    addColorRows();
    addRow(alignmentCheck(), alignmentSegments());
    addRow(m_callOutCheck, m_callOutSegments);
    addFontRows();
    tickOnChoice(m_callOutSegments, &SegmentedControl::clicked, m_callOutCheck);
    connect(m_callOutCheck, &QCheckBox::clicked, this, &TextStyleFrame::checkBoxClicked);
    addSegmentsRow(
        m_textStyleRows, m_callOutCheck, TextStyle::CallOutBit, m_callOutSegments,
        [](const TextStyle &s) { return s.callOut(); },
        [](TextStyle &s, qint64 tag) { s.setCallOut(CallOutStyle(tag)); }, true);
    finishView();
}

void TextStyleFrame::localizeControls() {
    BaseTextStyleFrame::localizeControls();
    m_callOutCheck->setText(frameText("text_style_custom_call_out"));
}

void TextStyleFrame::loadFromTextStyle(const TextStyle *style) {
    loadStyle(style, m_textStyleRows);
}

void TextStyleFrame::commitToTextStyle(TextStyle *style) {
    commitStyle(style, m_textStyleRows);
}

void TextStyleFrame::makeImplicitCustomProps() {
    if (!enterImplicitMode())
        return;
    replaceFrameCheckboxWithLabel(this, m_callOutCheck, QStringLiteral("text_style_callout_style"));
}

} // namespace quorvix
