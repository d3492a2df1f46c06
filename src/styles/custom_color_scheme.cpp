/*
 * Keeps the fill and border colours of an editable palette as two lists in step: entry i of one
 * belongs to entry i of the other, and addFillColor() always appends to both. assign() rebuilds
 * the lists from another scheme, and validate() pads them until isValid() holds.
 */
#include "styles/custom_color_scheme.h"

namespace quorvix {

void CustomColorScheme::clear() {
    fillColors().clear();
    strokeColors().clear();
}

bool CustomColorScheme::isValid() const {
    return fillColors().size() >= 2 && strokeColors().size() >= 2;
}

void CustomColorScheme::addFillColor(const Color &fill, const Color &stroke) {
    fillColors().append(fill);
    strokeColors().append(stroke);
}

void CustomColorScheme::assign(const QmColorScheme &other) {
    // Without this check clear() would empty the very palette about to be copied.
    if (&other == this)
        return;
    clear();
    for (int i = 0; i < other.paletteCount(); ++i)
        addFillColor(other.fillColorAtIndex(i), other.strokeColorAtIndex(i));
    setBackgroundColor(other.backgroundColor());
    setFontColor(other.fontColor());
    setIsLevelBased(other.isLevelBased());
}

void CustomColorScheme::validate() {
    if (fillColors().isEmpty())
        addFillColor(Color::fromRgb(1, 1, 1), Color::fromRgb(0, 0, 0));
    // Also runs after the step above: an empty palette ends with two equal pairs.
    if (fillColors().size() == 1)
        addFillColor(fillColors().first(), strokeColors().value(0));
}

bool CustomColorScheme::equals(const QmColorScheme &other) const {
    if (other.paletteCount() != paletteCount() || other.isLevelBased() != isLevelBased() ||
        other.backgroundColor() != backgroundColor() || other.fontColor() != fontColor())
        return false;
    // The counts are known to be equal here, so i is in range for both schemes.
    for (int i = 0; i < paletteCount(); ++i)
        if (other.fillColorAtIndex(i) != fillColorAtIndex(i) ||
            other.strokeColorAtIndex(i) != strokeColorAtIndex(i))
            return false;
    return true;
}

} // namespace quorvix
