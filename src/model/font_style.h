#pragma once

#include <QFlags>
#include <QtGlobal>

namespace quorvix {

// Style bits of a text element's font. Bold and italic are normally carried by
// the font itself; strike-through and underline apply to the whole text.
enum class FontStyleFlag : quint32 {
    Bold = 1,
    Italic = 2,
    StrikeThrough = 4,
    Underline = 8,
};
Q_DECLARE_FLAGS(FontStyle, FontStyleFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(FontStyle)

} // namespace quorvix
