/*
 * Carries out the font commands on a text style and builds the matching QFont. Style bits and
 * scale share the single FontBit, so changing one half may first need the other filled in, and a
 * set bit is dropped again once both halves equal the defaults. Sizes are kept as a scale of
 * cTextBaseFontSize and compared as whole points.
 */
#include "styles/i_text_style.h"

#include <QFontInfo>

#include <cmath>

namespace quorvix {

static double roundHalfAway(double v) {
    return std::round(v);
}

// Rounding restores a size that setFontSize() stored as a quotient: 15 is kept as 15 / 14 and
// returns as 15, while 12.5 returns as 13.
double ITextStyle::fontSize() const {
    return roundHalfAway(fontScale() * cTextBaseFontSize);
}

void ITextStyle::setFontSize(double size) {
    setFontScale(size / cTextBaseFontSize);
}

// Setting the bit makes both halves count, so the half the caller is not changing gets its default
// first: the size when seedSize is true, else the style. This must run before the bit is set, or a
// stale half with a non-zero scale would be taken as chosen.
void ITextStyle::seedBeforeFontChange(bool seedSize, FontStyle defaultStyle, double defaultSize) {
    const ElementStyle *style = textElementStyle();
    if (style->isPropCustomized(FontBit) && storedFontScale() != 0)
        return;
    if (seedSize)
        setFontSize(defaultSize);
    else
        setFontStyle(defaultStyle);
}

void ITextStyle::changeFontStyleAspect(FontStyle aspect, bool enable, FontStyle defaultStyle,
                                       double defaultSize) {
    // Without the bit the change starts from the default, so adding italic to a bold default gives
    // bold italic.
    const FontStyle current = textElementStyle()->isPropCustomized(FontBit) ? fontStyle() : defaultStyle;
    changeFontStyle(enable ? (current | aspect) : (current & ~aspect), defaultStyle, defaultSize);
}

void ITextStyle::changeFontStyle(FontStyle fontStyleValue, FontStyle defaultStyle, double defaultSize) {
    ElementStyle *style = textElementStyle();
    // With a plain 14-point default, taking bold off a customised 14-point font drops the bit; at
    // 18 points it stays, since the size still differs.
    if (fontStyleValue == defaultStyle && style->isPropCustomized(FontBit) &&
        fontSize() == roundHalfAway(defaultSize)) {
        style->setPropCustomized(FontBit, false);
        return;
    }
    StyleUpdateBatch batch(style);
    seedBeforeFontChange(true, defaultStyle, defaultSize);
    style->setPropCustomized(FontBit, true);
    setFontStyle(fontStyleValue);
}

void ITextStyle::changeFontSize(double size, FontStyle defaultStyle, double defaultSize) {
    ElementStyle *style = textElementStyle();
    if (style->isPropCustomized(FontBit) && fontStyle() == defaultStyle &&
        roundHalfAway(size) == roundHalfAway(defaultSize)) {
        style->setPropCustomized(FontBit, false);
        return;
    }
    StyleUpdateBatch batch(style);
    seedBeforeFontChange(false, defaultStyle, defaultSize);
    style->setPropCustomized(FontBit, true);
    setFontSize(size);
}

QFont ITextStyle::derivedFont(const QFont &baseFont) const {
    if (!hasCustomFont())
        return baseFont;
    const std::optional<QFont> font = getDerivedFont(baseFont, fontStyle(), fontSize());
    return font ? *font : baseFont;
}

Qt::Alignment textAlignmentToQtAlignment(TextAlignment alignment) {
    switch (alignment) {
    case AlignLeft:
        return Qt::AlignLeft;
    case AlignRight:
        return Qt::AlignRight;
    default:
        return Qt::AlignHCenter;
    }
}

FontStyle fontTraitMaskToFontStyle(const QFont &font) {
    FontStyle style = 0;
    if (font.bold())
        style |= FontStyleBold;
    if (font.italic())
        style |= FontStyleItalic;
    return style;
}

std::optional<QFont> getDerivedFont(const QFont &font, FontStyle style, double size) {
    const QString family = font.family();
    if (family.isEmpty())
        return std::nullopt;
    const bool bold = (style & FontStyleBold) != 0;
    const bool italic = (style & FontStyleItalic) != 0;
    // Built from the family whether or not the font database lists it: a sheet
    // font that fell back to the system font (an alias such as "Sans Serif",
    // never a database family) must still take the style's weight and size.
    QFont derived(family);
    derived.setPointSizeF(size);
    derived.setWeight(bold ? QFont::Bold : QFont::Normal);
    derived.setItalic(italic);
    // QFontInfo describes the face really matched, which may lack the requested bold or italic.
    const QFontInfo info(derived);
    if (info.bold() == bold && info.italic() == italic)
        return derived;
    // The family has no face with these traits: its plain face at the size.
    QFont plain(family);
    plain.setPointSizeF(size);
    return plain;
}

} // namespace quorvix
