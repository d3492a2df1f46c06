#pragma once

#include <QtGlobal>

namespace quorvix {

// Font traits of a text element: 1 bold, 2 italic; strike-through and underline
// apply to the whole text. Bold and italic are normally carried by the font itself.
using FontStyle = quint64;
enum FontStyleBit : quint64 {
    FontStyleRegular = 0,
    FontStyleBold = 1,
    FontStyleItalic = 2,
    FontStyleStrikeThrough = 4,
    FontStyleUnderline = 8,
};

} // namespace quorvix
