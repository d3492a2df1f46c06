/*
 * Implements a label that derives its font, display text and box from a text, a format and its own
 * style. Changes of text, minimum size or style raise bits in m_updateState; the first bit raised
 * tells the map, and validateState() later does the work in one pass and reports the new bounds.
 * Until then the measured size and display text are those of the previous pass. Wrapping needs a
 * WordWrapState, which exists between wordWrappingStarted() and wordWrappingEnded();
 * applyDefaultWrap() runs such a session by itself, with a width worked out from the label's
 * proportions.
 */
#include "model/mind_map_text.h"

#include "base/string_helpers.h"

#include <cmath>

#include "base/text_size_calculator.h"
#include "model/element_font.h"
#include "model/markdown_span_parser.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/rich_text_span_parser.h"
#include "model/word_wrap_state.h"
#include "styles/mind_map_style.h"
#include "styles/qm_color_scheme.h"
#include "styles/rgb_normalization.h"
#include "styles/style_sheet.h"
#include "styles/text_style.h"

namespace quorvix {

MindMapText::MindMapText(CompositeElement *container) : ContainedElement(container) {
    MindMap *map = mindMap();
    m_style = std::make_shared<TextStyle>(map && map->style() ? map->style()->textStyle() : nullptr);
    m_style->setListener(this);
    setFont(StyleSheet::textFont());
    // Both bits are pending from the start, so the first validation replaces the sheet's text font
    // set above with the one the style derives.
    m_updateState = UpdateText | UpdateFont;
}

MindMapText::~MindMapText() {
    // The style is held by shared_ptr and can outlive the label, so it must not keep a destroyed
    // listener.
    m_style->setListener(nullptr);
}

QRectF MindMapText::bounds() {
    const QPointF c = absLocation();
    return QRectF(c.x() - m_size.width() / 2, c.y() - m_size.height() / 2, m_size.width(), m_size.height());
}

QRectF MindMapText::textBounds() const {
    const QPointF c = absLocation();
    return QRectF(c.x() - m_textSize.width() / 2, c.y() - m_textSize.height() / 2, m_textSize.width(),
                  m_textSize.height());
}

// ---- text ---------------------------------------------------------------------

void MindMapText::setText(const QString &text, TextFormat format) {
    const QString cleaned = MindMapNode::validateNodeText(text.trimmed());
    // The format counts as well as the characters, since the same text gives another display text
    // under another format.
    if (cleaned == m_text && format == m_textFormat)
        return;
    m_text = cleaned;
    m_textFormat = format;
    includeTextUpdateState(UpdateText);
    if (MindMap *map = mindMap())
        map->invalidateSearchMatches();
}

QString MindMapText::textAsPlainText() const {
    return MindMapNode::plainTextOf(m_text, m_textFormat);
}

void MindMapText::setEditingState(int state) {
    m_editingState = state;
}

// ---- font and size --------------------------------------------------------------

void MindMapText::setMinSize(const QSizeF &size) {
    if (size == m_minSize)
        return;
    m_minSize = size;
    includeTextUpdateState(UpdateText);
}

FontStyle MindMapText::fontEffects() const {
    return elementFontEffects(*m_style);
}

FontStyle MindMapText::getFontStyle() const {
    return elementFontStyle(*m_style, m_font);
}

double MindMapText::getFontSize() const {
    return elementFontSize(*m_style, m_font);
}

// ---- derived state --------------------------------------------------------------

void MindMapText::includeTextUpdateState(quint64 bits) {
    if ((m_updateState & bits) == bits)
        return;
    // Something is already pending, so the new bits join that pass without telling the map again.
    // This also covers the bits that setFont() and setMinSize() raise from within validateState().
    if (m_updateState != 0) {
        m_updateState |= bits;
        return;
    }
    m_updateState = bits;
    if (!m_validatingState)
        if (MindMap *map = mindMap())
            map->elementInvalidated(this);
}

QSizeF MindMapText::calcAttributedStringSize(const AttributedString &text) const {
    return TextSizeCalculator::instance().sizeForAttributedString(text,
                                                                  m_font.value_or(StyleSheet::textFont()));
}

void MindMapText::validateState() {
    if (m_updateState == 0 || m_validatingState)
        return;
    m_validatingState = true;
    // The font comes first because the text below is built and measured with it, and setFont() may
    // also change m_minSize. Everything after this step runs whichever bit was raised.
    if (m_updateState & UpdateFont)
        setFont(m_style->derivedFont(StyleSheet::textFont()));
    if (m_text.isEmpty()) {
        m_displayText = AttributedString();
        m_textSize = m_minSize;
    } else {
        const QFont font = m_font.value_or(StyleSheet::textFont());
        const QString shown = textBoundedForDisplay(m_text);
        switch (m_textFormat) {
        case TextFormatMarkdown:
            m_displayText = MarkdownSpanParser::markdownToAttributedString(shown, font, fontEffects());
            break;
        case TextFormatPlain:
            m_displayText = MarkdownSpanParser::plainTextAsAttributedString(shown, font, fontEffects());
            break;
        case TextFormatRich:
            m_displayText = RichTextSpanParser::markupToAttributedString(shown, font, fontEffects());
            break;
        }
        m_displayAlignment = textAlignmentToQtAlignment(m_style->alignment());
        const QSizeF measured = calcAttributedStringSize(m_displayText);
        m_textSize =
            QSizeF(qMax(m_minSize.width(), measured.width()), qMax(m_minSize.height(), measured.height()));
    }
    // With a text size of 100 by 20 and a minimum height of 20, the box is 100 + 20 / 4 + 6 = 111
    // wide and 20 + 6 = 26 high. A text height of 12 would give 18 and is raised to 24.
    m_size = QSizeF(qMax(cMinimumBoxSide, m_textSize.width() + m_minSize.height() / 4 + 6),
                    qMax(cMinimumBoxSide, m_textSize.height() + 6));
    if (MindMap *map = mindMap())
        map->elementBoundsChanged(this);
    m_validatingState = false;
    // Cleared last: while a bit is still set, the setters called above cannot invalidate the label
    // again for work this pass already does.
    m_updateState = 0;
}

// ---- style ----------------------------------------------------------------------

void MindMapText::styleChanged(ElementStyle *) {
    includeTextUpdateState(UpdateFont);
}

void MindMapText::textStyleChanged() {
    includeTextUpdateState(UpdateFont);
}

Color MindMapText::resolvedFillColor() const {
    if (const OptionalColor fill = m_style->fillColor())
        return *fill;
    return normalizedClearColor();
}

// Looks in the style first, then in the colour scheme of the map's sheet, and ends at black when
// there is no map, sheet or scheme.
Color MindMapText::resolvedTextColor() const {
    if (const OptionalColor color = m_style->textColor())
        return *color;
    MindMap *map = mindMap();
    if (map && map->styleSheet() && map->styleSheet()->colorScheme())
        return map->styleSheet()->colorScheme()->fontColor();
    return Color::fromRgb(0, 0, 0);
}

void MindMapText::setColor(const Color &color) {
    StyleUpdateBatch batch(m_style.get());
    m_style->setPropCustomized(TextStyle::FillColorBit, true);
    m_style->setFillColor(color);
}

void MindMapText::applyPreset(ElementStyle *preset) {
    if (auto *textPreset = dynamic_cast<TextStyle *>(preset))
        m_style->merge(textPreset);
}

void MindMapText::clearStyleCustomization() {
    m_style->reset();
    // The reset reports nothing; the label has to be set anew.
    includeTextUpdateState(UpdateFont);
}

void MindMapText::clearStyleCustomizationAspects(quint64 customizedProps) {
    // The argument names the bits to drop, not those to keep: customized bits 6 with argument 2
    // leave 4.
    m_style->setCustomizedProps(m_style->customizedProps() & ~CustomizedProps(customizedProps));
}

void MindMapText::assignToStyle(TextStyle *target) const {
    if (!target)
        return;
    target->assign(m_style.get());
    target->setTextColor(resolvedTextColor());
    if (!m_style->isPropCustomized(TextStyle::FontBit) && m_font) {
        target->setFontStyle(fontTraitMaskToFontStyle(*m_font));
        target->setFontSize(m_font->pointSizeF());
    }
}

// ---- word wrap ------------------------------------------------------------------

QSizeF MindMapText::calcTextSize(const QString &text) {
    return TextSizeCalculator::instance().sizeForText(text, m_font.value_or(StyleSheet::textFont()));
}

void MindMapText::applyWrappedText(const QString &text) {
    setText(text, m_textFormat);
}

void MindMapText::wordWrappingStarted() {
    // Destroys a former session before the new one is built; the assignment alone would build the
    // new one while the old still existed.
    m_wrapState.reset();
    m_wrapState = std::make_unique<WordWrapState>(this);
}

void MindMapText::wordWrappingEnded() {
    m_wrapState.reset();
}

void MindMapText::setWrapWidth(qint64 width) {
    if (m_wrapState)
        m_wrapState->setWrapWidth(width);
}

qint64 MindMapText::maxWrapWidth() const {
    return m_wrapState ? m_wrapState->maxWrapWith() : qint64(std::llround(m_textSize.width()));
}

qint64 MindMapText::minWrapWidth() const {
    return m_wrapState ? m_wrapState->minWrapWith() : qint64(std::llround(m_textSize.width()));
}

void MindMapText::applyDefaultWrap(bool force) {
    validateState();
    if (m_textSize.height() <= 0 || m_text.isEmpty())
        return;
    double ratio = m_textSize.width() / m_textSize.height();
    const bool hasSpace = m_text.contains(QLatin1Char(' '));
    const bool hasBreak = m_text.contains(QLatin1Char('\n'));
    bool fromWidest;
    if (hasSpace) {
        // Unforced, text with spaces is wrapped only as a single line more than ten times as wide
        // as high: 200 by 20 stays, 240 by 20 is wrapped.
        if (!force && (ratio <= 10 || hasBreak))
            return;
        fromWidest = force;
    } else {
        if (!force || !hasBreak)
            return;
        fromWidest = true;
    }
    // The session must be open first: maxWrapWith() is read from it, and setWrapWidth() does
    // nothing without it.
    wordWrappingStarted();
    if (fromWidest)
        ratio = double(m_wrapState->maxWrapWith()) / qMax(m_minSize.height(), 6.0);
    const qint64 n = std::llround(ratio);
    // n / 30 is an integer division, so the factor falls in steps. An unforced line of 600 by 20
    // has ratio 30, giving 1.2 / (1 + 2) = 0.4 and a width of 240; at 300 by 20 the ratio 15 gives
    // 1.2 / 2 = 0.6 and a width of 180.
    const double factor = 1.2 / double(n / 30 + 2);
    const double base = fromWidest ? double(m_wrapState->maxWrapWith()) : m_textSize.width();
    setWrapWidth(std::llround(factor * base));
    wordWrappingEnded();
}

} // namespace quorvix

// ---- stored with the map ----

namespace quorvix {

TextStyle *MindMapText::style() {
    if (!m_style) {
        std::shared_ptr<TextStyle> parent;
        if (MindMap *map = mindMap(); map && map->style())
            parent = map->style()->textStyle();
        m_style = std::make_shared<TextStyle>(parent);
    }
    return m_style.get();
}

} // namespace quorvix
