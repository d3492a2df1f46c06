/*
 * Stores one topic's properties and resolves them against a parent. An inheritable property has a
 * getter that returns the own field or passes the asked level on to the parent, a plain setter
 * that stores a value, and in some cases a change method for customising it. The customised bits
 * decide which fields count, so a field may hold a leftover value that its getter does not show.
 * Copying, merging and resetting run through the setters inside a batch.
 */
#include "styles/node_style.h"

#include <QDebug>

#include "styles/style_setter.h"

namespace quorvix {

NodeStyle::NodeStyle(std::shared_ptr<NodeStyleBase> parent) : ParentedStyle(std::move(parent)) {
    reset();
}

void NodeStyle::setLevel(qint64 level) {
    storeAndReport(this, m_level, level);
}

// Asks only the parent, at this style's level; a font customised here does not count, and without
// a parent the answer is false.
bool NodeStyle::hasParentCustomFont() const {
    return m_parentStyle && m_parentStyle->isPropDefined(FontBit, m_level);
}

bool NodeStyle::equals(const NodeStyleBase *otherBase) const {
    const auto *other = dynamic_cast<const NodeStyle *>(otherBase);
    if (!other || other->customizedProps() != customizedProps())
        return false;
    // Fields whose bit is off are skipped: two styles with only MinWidthBit set and equal minimum
    // widths match even if their stored border widths differ. Level and parent are not compared.
    const CustomizedProps p = customizedProps();
    if ((p & AlignmentBit) && m_alignment != other->m_alignment)
        return false;
    if ((p & FontBit) && (m_fontStyle != other->m_fontStyle || m_fontScale != other->m_fontScale))
        return false;
    if ((p & FillColorBit) && m_fillColor != other->m_fillColor)
        return false;
    if ((p & StrokeColorBit) && m_strokeColor != other->m_strokeColor)
        return false;
    if ((p & TextColorBit) && m_textColor != other->m_textColor)
        return false;
    if ((p & BorderStyleBit) && m_borderStyle != other->m_borderStyle)
        return false;
    if ((p & BorderWidthBit) && m_borderWidth != other->m_borderWidth)
        return false;
    if ((p & StrokeStyleBit) && m_strokeStyle != other->m_strokeStyle)
        return false;
    if ((p & MinWidthBit) && m_minWidth != other->m_minWidth)
        return false;
    if ((p & MinHeightBit) && m_minHeight != other->m_minHeight)
        return false;
    return true;
}

void NodeStyle::assign(const NodeStyleBase *otherBase) {
    const auto *other = dynamic_cast<const NodeStyle *>(otherBase);
    if (!other) {
        qWarning() << "NodeStyle.assign(nil)";
        return;
    }
    StyleUpdateBatch batch(this);
    setCustomizedProps(other->customizedProps());
    // The getters resolve inheritance at other's level. A parentless level 0 style with no
    // customised width hands over 2.5, yet the copied bits leave it uncustomised, so
    // getBorderWidth here still asks this style's parent or default. Level and parent are not
    // copied.
    setAlignment(other->alignment());
    setFontScale(other->fontScale());
    setFontStyle(other->fontStyle());
    setFillColor(other->fillColor());
    setStrokeColor(other->strokeColor());
    setTextColor(other->textColor());
    setBorderStyle(other->borderStyle());
    setBorderWidth(other->borderWidth());
    setStrokeStyle(other->strokeStyle());
    setMinWidth(other->minWidth());
    setMinHeight(other->minHeight());
}

void NodeStyle::merge(const NodeStyle *other) {
    if (!other) {
        qWarning() << "NodeStyle.merge(nil)";
        return;
    }
    StyleUpdateBatch batch(this);
    const CustomizedProps p = other->customizedProps();
    // Own customisations survive: border width (128) here and stroke style (256) in other give
    // 384. Where both customise a property, other's value wins.
    setCustomizedProps(customizedProps() | p);
    if (p & AlignmentBit)
        setAlignment(other->m_alignment);
    if (p & FontBit) {
        setFontScale(other->m_fontScale);
        setFontStyle(other->m_fontStyle);
    }
    if (p & FillColorBit)
        setFillColor(other->m_fillColor);
    if (p & StrokeColorBit)
        setStrokeColor(other->m_strokeColor);
    if (p & TextColorBit)
        setTextColor(other->m_textColor);
    if (p & BorderStyleBit)
        setBorderStyle(other->m_borderStyle);
    if (p & BorderWidthBit)
        setBorderWidth(other->m_borderWidth);
    if (p & StrokeStyleBit)
        setStrokeStyle(other->m_strokeStyle);
    if (p & MinWidthBit)
        setMinWidth(other->m_minWidth);
    if (p & MinHeightBit)
        setMinHeight(other->m_minHeight);
}

void NodeStyle::reset() {
    StyleUpdateBatch batch(this);
    // Clearing the bits is what restores inheritance; the level and the parent are kept.
    setCustomizedProps(0);
    setAlignment(AlignCenter);
    setFontScale(1.0);
    setFontStyle(0);
    setFillColor(std::nullopt);
    setStrokeColor(std::nullopt);
    setTextColor(std::nullopt);
    setBorderStyle(BorderDropRoundRect);
    // Not a visible width of 0: with the bit off, getBorderWidth asks the parent or
    // defaultBorderWidth.
    setBorderWidth(0.0);
    setStrokeStyle(StrokeSolid);
    setMinWidth(0.0);
    setMinHeight(0.0);
}

void NodeStyle::clearColorCustomization() {
    // Only the bits go. The colours stay in their fields, where equals and merge pass over them.
    setCustomizedProps(customizedProps() & ~CustomizedProps(TextColorBit | FillColorBit | StrokeColorBit));
}

TextAlignment NodeStyle::getAlignment(qint64 level) const {
    // ownValue has to be true without a parent, as the other branch dereferences m_parentStyle.
    // The asked level is handed on rather than m_level, so a leveled parent with two entries
    // answers level 3 from entry 1.
    return ownValue(AlignmentBit) ? m_alignment : m_parentStyle->getAlignment(level);
}
FontStyle NodeStyle::getFontStyle(qint64 level) const {
    return ownValue(FontBit) ? m_fontStyle : m_parentStyle->getFontStyle(level);
}
double NodeStyle::getFontScale(qint64 level) const {
    return ownValue(FontBit) ? m_fontScale : m_parentStyle->getFontScale(level);
}
OptionalColor NodeStyle::getFillColor(qint64 level) const {
    return ownValue(FillColorBit) ? m_fillColor : m_parentStyle->getFillColor(level);
}
OptionalColor NodeStyle::getStrokeColor(qint64 level) const {
    return ownValue(StrokeColorBit) ? m_strokeColor : m_parentStyle->getStrokeColor(level);
}
OptionalColor NodeStyle::getTextColor(qint64 level) const {
    return ownValue(TextColorBit) ? m_textColor : m_parentStyle->getTextColor(level);
}
NodeBorderStyle NodeStyle::getBorderStyle(qint64 level) const {
    return ownValue(BorderStyleBit) ? m_borderStyle : m_parentStyle->getBorderStyle(level);
}
double NodeStyle::getBorderWidth(qint64 level) const {
    // Does not use ownValue, because a parentless style without a customised width falls back to a
    // default by level, not to its stored field.
    if (isPropCustomized(BorderWidthBit))
        return m_borderWidth;
    return m_parentStyle ? m_parentStyle->getBorderWidth(level) : defaultBorderWidth(level);
}
BorderStrokeStyle NodeStyle::getStrokeStyle(qint64 level) const {
    return ownValue(StrokeStyleBit) ? m_strokeStyle : m_parentStyle->getStrokeStyle(level);
}

double NodeStyle::defaultBorderWidth(qint64 level) {
    if (level == 0)
        return 2.5;
    if (level == 1)
        return 1.5;
    return 1.0;
}

void NodeStyle::setAlignment(TextAlignment v) {
    // storeAndReport is given no property bit, so callers of the plain setters mark the property
    // themselves or go through a change method.
    storeAndReport(this, m_alignment, v);
}
void NodeStyle::setFontStyle(FontStyle v) {
    storeAndReport(this, m_fontStyle, v);
}
void NodeStyle::setFontScale(double v) {
    storeAndReport(this, m_fontScale, v);
}
void NodeStyle::setFillColor(const OptionalColor &v) {
    storeAndReport(this, m_fillColor, v);
}
void NodeStyle::setTextColor(const OptionalColor &v) {
    storeAndReport(this, m_textColor, v);
}
void NodeStyle::setStrokeColor(const OptionalColor &v) {
    storeAndReport(this, m_strokeColor, v);
}
void NodeStyle::setBorderStyle(NodeBorderStyle v) {
    storeAndReport(this, m_borderStyle, v);
}
void NodeStyle::setBorderWidth(double v) {
    storeAndReport(this, m_borderWidth, v);
}
void NodeStyle::setStrokeStyle(BorderStrokeStyle v) {
    storeAndReport(this, m_strokeStyle, v);
}
void NodeStyle::setMinWidth(double v) {
    storeAndReport(this, m_minWidth, v);
}
void NodeStyle::setMinHeight(double v) {
    storeAndReport(this, m_minHeight, v);
}

void NodeStyle::changeAlignment(TextAlignment v) {
    changeOwn(AlignmentBit, v, &NodeStyleBase::getAlignment, &NodeStyle::setAlignment, m_level);
}

void NodeStyle::changeBorderStyle(NodeBorderStyle v) {
    changeOwn(BorderStyleBit, v, &NodeStyleBase::getBorderStyle, &NodeStyle::setBorderStyle, m_level);
}

void NodeStyle::changeStrokeStyle(BorderStrokeStyle v) {
    changeOwn(StrokeStyleBit, v, &NodeStyleBase::getStrokeStyle, &NodeStyle::setStrokeStyle, m_level);
}

void NodeStyle::changeBorderWidth(double width) {
    StyleUpdateBatch batch(this);
    setPropCustomized(BorderWidthBit, true);
    setBorderWidth(width);
    // A visible width needs a shape. Setting width 2 while the effective border style is
    // BorderNone customises it to BorderRoundRect; width 0 leaves the style alone. The check runs
    // after the width's bit is set, so borderWidth() returns the new value.
    if (borderWidth() > 0 && borderStyle() == BorderNone) {
        setPropCustomized(BorderStyleBit, true);
        setBorderStyle(BorderRoundRect);
    }
}

void NodeStyle::changeMinWidth(double width) {
    // Zero means no minimum. After 120 and then 0, m_minWidth still holds 120 but minWidth()
    // returns 0 because the bit is off.
    if (width == 0) {
        setPropCustomized(MinWidthBit, false);
        return;
    }
    StyleUpdateBatch batch(this);
    setPropCustomized(MinWidthBit, true);
    setMinWidth(width);
}

void NodeStyle::changeMinHeight(double height) {
    if (height == 0) {
        setPropCustomized(MinHeightBit, false);
        return;
    }
    StyleUpdateBatch batch(this);
    setPropCustomized(MinHeightBit, true);
    setMinHeight(height);
}

} // namespace quorvix
