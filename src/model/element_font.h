#pragma once

#include "styles/i_text_style.h"

#include <QFont>

#include <optional>

namespace quorvix {

// The font a topic or a free text shows: its style's own where the style customises the font, else
// the font the element was given (none is plain, at size 0).

inline FontStyle elementFontEffects(const ITextStyle &style) {
    return style.hasCustomFont() ? style.fontStyle() : FontStyle(0);
}

inline FontStyle elementFontStyle(const ITextStyle &style, const std::optional<QFont> &font) {
    if (style.hasCustomFont())
        return style.fontStyle();
    return font ? fontTraitMaskToFontStyle(*font) : FontStyle(0);
}

inline double elementFontSize(const ITextStyle &style, const std::optional<QFont> &font) {
    if (style.hasCustomFont())
        return style.fontSize();
    return font ? font->pointSizeF() : 0.0;
}

} // namespace quorvix
