#pragma once

#include "styles/qm_color_scheme.h"

namespace quorvix {

// The freely edited palette of a custom style sheet: pairs of fill and border colours, by main
// branch unless set level-based. It has no key and is never registered.
class CustomColorScheme : public PalletizedColorScheme {
public:
    // Empties the palette.
    void clear();
    // At least two fill and two border colours.
    bool isValid() const;
    void addFillColor(const Color &fill, const Color &stroke);
    // Clears, then copies every palette pair (one pair from a single-colour scheme), the
    // background, the text colour and the level-based flag.
    void assign(const QmColorScheme &other);
    // A white / black pair for an empty palette, and a copy of a lone entry, so that the palette
    // holds at least two pairs.
    void validate();
    bool equals(const QmColorScheme &other) const;
};

} // namespace quorvix
