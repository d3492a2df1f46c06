// A topic's own style, its resolved colours and the style commands on it.
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "styles/node_style.h"
#include "styles/qm_color_scheme.h"
#include "model/style_sheet_application.h"
#include "styles/style_sheet.h"

namespace quorvix {

// The topic's own style wins; the colour-scheme value is the fallback. strokeColor() and
// textColor() resolve the same way.
Color MindMapNode::fillColor() const {
    const OptionalColor own = m_style->fillColor();
    return own ? *own : m_colorSchemeFillColor;
}

Color MindMapNode::strokeColor() const {
    const OptionalColor own = m_style->strokeColor();
    return own ? *own : m_colorSchemeStrokeColor;
}

Color MindMapNode::textColor() const {
    const OptionalColor own = m_style->textColor();
    return own ? *own : m_colorSchemeTextColor;
}

void MindMapNode::styleChanged(ElementStyle *) {
    if (m_isLoading)
        return;
    includeNodeUpdateState(NodeUpdateFont | NodeUpdateSize);
    // Inside a styling pass over a branch (which sets style levels) the pass itself
    // reaches every topic below: restyling each branch again would nest once per
    // level, overflowing the stack on deep branches and costing depth x topics.
    if (!isApplyingStyleSheetToSubTree())
        reevaluateSubtreeStyle();
}

// Unlike styleChanged(), this also marks the display text, restyles nothing and takes effect
// during loading too.
void MindMapNode::mapNodeStyleChanged() {
    includeNodeUpdateState(NodeUpdateFont | NodeUpdateDisplayText | NodeUpdateSize);
}

void MindMapNode::reevaluateSubtreeStyle() {
    if (m_isLoading)
        return;
    MindMap *map = mindMap();
    if (!map || !map->styleSheet())
        return;
    applyStyleToSubTree(map->styleSheet().get(), this);
}

// An absent colour leaves both the property and its customised flag as they were, so callers can
// change one colour alone.
void MindMapNode::setCustomFillColor(const std::optional<Color> &fill, const std::optional<Color> &stroke,
                                     const std::optional<Color> &text) {
    StyleUpdateBatch batch(m_style.get());
    if (fill) {
        m_style->setPropCustomized(NodeStyle::FillColorBit, true);
        m_style->setFillColor(fill);
    }
    if (stroke) {
        m_style->setPropCustomized(NodeStyle::StrokeColorBit, true);
        m_style->setStrokeColor(stroke);
    }
    if (text) {
        m_style->setPropCustomized(NodeStyle::TextColorBit, true);
        m_style->setTextColor(text);
    }
}

void MindMapNode::setColor(const Color &color) {
    setCustomFillColor(color, QmColorScheme::getReducedLuminanceStrokeColor(color), std::nullopt);
}

void MindMapNode::setColorPaletteIndex(qint64 index) {
    // Stored one higher than the index: palette index 0 becomes 1.
    m_paletteInfo = index + 1;
    // Own colours take precedence in fillColor() and its siblings, so leaving them would hide the
    // palette colour. The restyle comes last, after both changes.
    m_style->clearColorCustomization();
    reevaluateSubtreeStyle();
}

// Own colours stay in place here, unlike in setColorPaletteIndex(), and go on covering whatever
// the style sheet supplies.
void MindMapNode::resetPaletteColor() {
    m_paletteInfo = paletteInfoStyleSheetDefault;
    reevaluateSubtreeStyle();
}

void MindMapNode::clearStyleCustomization() {
    QList<MindMapNode *> branch;
    collectNodeAndChildrenInArray(branch);
    MindMap *map = mindMap();
    for (MindMapNode *node : std::as_const(branch)) {
        // Central themes and main branches keep a palette colour the user chose.
        if (node->nodeLevel() >= 2)
            node->m_paletteInfo = paletteInfoStyleSheetDefault;
        // The palette choice is settled before the sheet's default style is applied. Without a map
        // or style sheet, the style is just reset.
        node->m_style->reset();
        node->includeNodeUpdateState(NodeUpdateFont);
        if (map && map->styleSheet())
            applyDefaultNodeStyle(map->styleSheet().get(), node);
    }
}

void MindMapNode::clearStyleCustomizationAspects(quint64 customizedProps) {
    // Bits set in the argument are removed, the rest kept: flags 0110 with argument 0010 leave
    // 0100.
    m_style->setCustomizedProps(m_style->customizedProps() & ~CustomizedProps(customizedProps));
}

void MindMapNode::applyPreset(ElementStyle *preset) {
    auto *nodePreset = dynamic_cast<NodeStyle *>(preset);
    if (!nodePreset)
        return;
    StyleUpdateBatch batch(m_style.get());
    // The merge has to precede the border test, which reads the resulting border style. A preset
    // that customises the border style itself, even to none, keeps its choice.
    m_style->merge(nodePreset);
    // A visible border width needs a border: none becomes a round rectangle.
    if (nodePreset->isPropCustomized(NodeStyle::BorderWidthBit) && nodePreset->borderWidth() > 0 &&
        !nodePreset->isPropCustomized(NodeStyle::BorderStyleBit) && m_style->borderStyle() == BorderNone) {
        m_style->setPropCustomized(NodeStyle::BorderStyleBit, true);
        m_style->setBorderStyle(BorderRoundRect);
    }
}

void MindMapNode::assignToStyle(NodeStyle *target) const {
    if (!target)
        return;
    target->assign(m_style.get());
    // These follow assign(), which would otherwise overwrite them; the target thus holds the
    // values the topic resolves to, including fallbacks.
    target->setBorderWidth(borderWidth());
    target->setFillColor(fillColor());
    target->setStrokeColor(strokeColor());
    target->setTextColor(textColor());
    // A customised font came over with assign(); otherwise the topic's current font is written, if
    // there is one.
    if (!m_style->isPropCustomized(NodeStyle::FontBit) && m_font) {
        target->setFontStyle(fontTraitMaskToFontStyle(*m_font));
        target->setFontSize(m_font->pointSizeF());
    }
}

double MindMapNode::borderWidth() const {
    return m_style->isPropDefined(NodeStyle::BorderWidthBit) ? m_style->borderWidth() : 2.0;
}

double MindMapNode::borderInset() const {
    if (m_style->borderStyle() == BorderNone)
        return 0;
    // The inset shrinks as the border grows: width 2 gives 4, width 6 gives 2, and beyond width 10
    // it turns negative.
    return 5 - borderWidth() / 2;
}

} // namespace quorvix
