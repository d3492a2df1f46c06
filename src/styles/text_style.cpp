/*
 * Stores a text's colours, alignment, call-out and font, and resolves each one against a parent
 * style. A bit mask, customizedProps, tells which values are the style's own: a getter returns its
 * field when ownValue accepts the bit and otherwise asks the parent. The plain setters name no
 * bit, so assign, merge and reset write the mask themselves, while the change methods pass the bit
 * to changeOwn.
 */
#include "styles/text_style.h"

#include <QDebug>

#include "styles/style_setter.h"

namespace quorvix {

TextStyle::TextStyle(std::shared_ptr<TextStyle> parent) : ParentedStyle(std::move(parent)) {
    reset();
}

bool TextStyle::equals(const TextStyle *other) const {
    if (!other || other->customizedProps() != customizedProps())
        return false;
    // The masks are equal by now, so one serves both sides. Fields without their bit are skipped:
    // two styles with different stored alignments still match when neither owns AlignmentBit.
    const CustomizedProps p = customizedProps();
    return !((p & FillColorBit) && m_fillColor != other->m_fillColor) &&
           !((p & TextColorBit) && m_textColor != other->m_textColor) &&
           !((p & AlignmentBit) && m_alignment != other->m_alignment) &&
           !((p & CallOutBit) && m_callOut != other->m_callOut) &&
           !((p & FontBit) && (m_fontStyle != other->m_fontStyle || m_fontScale != other->m_fontScale));
}

void TextStyle::assign(const TextStyle *other) {
    if (!other) {
        qWarning() << "TextStyle.assign(nil)";
        return;
    }
    StyleUpdateBatch batch(this);
    setCustomizedProps(other->customizedProps());
    // The getters resolve through the other style's parents, so an inherited colour is stored here
    // too, while its bit stays clear in the copied mask.
    setFillColor(other->fillColor());
    setTextColor(other->textColor());
    setAlignment(other->alignment());
    setCallOut(other->callOut());
    setFontScale(other->fontScale());
    setFontStyle(other->fontStyle());
}

void TextStyle::merge(const TextStyle *other) {
    if (!other) {
        qWarning() << "TextStyle.merge(nil)";
        return;
    }
    StyleUpdateBatch batch(this);
    const CustomizedProps p = other->customizedProps();
    // The union keeps this style's own bits: a fill colour here and a call-out there leave both
    // owned. Where both own a bit, the other's value wins.
    setCustomizedProps(customizedProps() | p);
    if (p & FillColorBit)
        setFillColor(other->m_fillColor);
    if (p & TextColorBit)
        setTextColor(other->m_textColor);
    if (p & AlignmentBit)
        setAlignment(other->m_alignment);
    if (p & CallOutBit)
        setCallOut(other->m_callOut);
    if (p & FontBit) {
        setFontScale(other->m_fontScale);
        setFontStyle(other->m_fontStyle);
    }
}

void TextStyle::reset() {
    StyleUpdateBatch batch(this);
    setCustomizedProps(0);
    setAlignment(AlignCenter);
    setCallOut(CallOutNone);
    setFillColor(std::nullopt);
    setTextColor(std::nullopt);
    setFontScale(1.0);
    setFontStyle(0);
}

void TextStyle::clearColorCustomization() {
    // Only the mask changes; the colour fields keep their values. A mask of 48 (16 and 32) becomes
    // 16, so a custom call-out survives.
    setCustomizedProps(customizedProps() & ~CustomizedProps(TextColorBit | FillColorBit | 32));
}

OptionalColor TextStyle::fillColor() const {
    // m_parentStyle is dereferenced unchecked, so ownValue must be true for a style without a
    // parent.
    return ownValue(FillColorBit) ? m_fillColor : m_parentStyle->fillColor();
}
OptionalColor TextStyle::textColor() const {
    return ownValue(TextColorBit) ? m_textColor : m_parentStyle->textColor();
}
TextAlignment TextStyle::alignment() const {
    return ownValue(AlignmentBit) ? m_alignment : m_parentStyle->alignment();
}
CallOutStyle TextStyle::callOut() const {
    return ownValue(CallOutBit) ? m_callOut : m_parentStyle->callOut();
}
FontStyle TextStyle::fontStyle() const {
    // FontBit covers style and scale together, so both resolve to the same ancestor.
    return ownValue(FontBit) ? m_fontStyle : m_parentStyle->fontStyle();
}
double TextStyle::fontScale() const {
    return ownValue(FontBit) ? m_fontScale : m_parentStyle->fontScale();
}

void TextStyle::setFillColor(const OptionalColor &v) {
    storeAndReport(this, m_fillColor, v);
}
void TextStyle::setTextColor(const OptionalColor &v) {
    storeAndReport(this, m_textColor, v);
}
void TextStyle::setAlignment(TextAlignment v) {
    storeAndReport(this, m_alignment, v);
}
void TextStyle::setCallOut(CallOutStyle v) {
    storeAndReport(this, m_callOut, v);
}
void TextStyle::setFontStyle(FontStyle v) {
    storeAndReport(this, m_fontStyle, v);
}
void TextStyle::setFontScale(double v) {
    storeAndReport(this, m_fontScale, v);
}

void TextStyle::changeAlignment(TextAlignment v) {
    changeOwn(AlignmentBit, v, &TextStyle::alignment, &TextStyle::setAlignment);
}

void TextStyle::changeCallOutStyle(CallOutStyle v) {
    changeOwn(CallOutBit, v, &TextStyle::callOut, &TextStyle::setCallOut);
}

} // namespace quorvix
