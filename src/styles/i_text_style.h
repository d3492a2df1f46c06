#pragma once

#include "base/value_sets.h"
#include "base/color.h"
#include "styles/element_style.h"

#include <QFont>

#include <optional>

namespace quorvix {

// The text-bearing style interface shared by topic and free-text styles, so
// that the font and alignment commands work on both alike.
class ITextStyle {
public:
    virtual ~ITextStyle() = default;

    // The customisation bits of the text properties, the same in every implementing class: the
    // text and fill colours, the alignment and the font (style bits and scale together). The
    // classes' other properties take the higher bits.
    static constexpr CustomizedProps TextColorBit = 1;
    static constexpr CustomizedProps FillColorBit = 2;
    static constexpr CustomizedProps AlignmentBit = 4;
    static constexpr CustomizedProps FontBit = 8;

    void changeFontStyleAspect(FontStyle aspect, bool enable, FontStyle defaultStyle, double defaultSize);
    void changeFontStyle(FontStyle style, FontStyle defaultStyle, double defaultSize);
    void changeFontSize(double size, FontStyle defaultStyle, double defaultSize);

    virtual TextAlignment alignment() const = 0;
    virtual void setAlignment(TextAlignment alignment) = 0;
    virtual bool hasCustomFont() const = 0;
    virtual bool hasParentCustomFont() const = 0;
    virtual FontStyle fontStyle() const = 0;
    virtual void setFontStyle(FontStyle style) = 0;
    virtual double fontScale() const = 0;
    virtual void setFontScale(double scale) = 0;
    virtual OptionalColor fillColor() const = 0;
    virtual void setFillColor(const OptionalColor &color) = 0;
    virtual OptionalColor textColor() const = 0;
    virtual void setTextColor(const OptionalColor &color) = 0;

    // The resolved font scale times the base size, rounded half away from zero.
    double fontSize() const;
    // Sets the font scale from a point size; touches no bit.
    void setFontSize(double size);
    // The base font itself when no style in the chain customises the font.
    QFont derivedFont(const QFont &baseFont) const;

protected:
    virtual ElementStyle *textElementStyle() = 0;
    virtual const ElementStyle *textElementStyle() const = 0;
    // The font scale exactly as stored here, whatever the bit.
    virtual double storedFontScale() const = 0;

private:
    void seedBeforeFontChange(bool seedSize, FontStyle defaultStyle, double defaultSize);
};

// Platform text alignment for a style alignment: left, right, else centred.
Qt::Alignment textAlignmentToQtAlignment(TextAlignment alignment);
// Bold gives bit 1, italic bit 2; other traits are ignored.
FontStyle fontTraitMaskToFontStyle(const QFont &font);
// The font's family with the given traits and size; the plain family at that
// size when the traits are not available; nothing when the family is unknown.
std::optional<QFont> getDerivedFont(const QFont &font, FontStyle style, double size);

} // namespace quorvix
