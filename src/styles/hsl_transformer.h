#pragma once

#include "base/color.h"

namespace quorvix {

struct HSL {
    double hue = 0;
    double saturation = 0;
    double lightness = 0;
};

// Conversions between RGB and hue/saturation/lightness, each from 0 to 1.
class HSLTransformer {
public:
    // Alpha is ignored. The clear colour counts as black.
    static HSL colorToHSL(const Color &color);
    // An opaque colour.
    static Color hslToColor(const HSL &hsl);
    static double colorToLuminance(const Color &color);
};

} // namespace quorvix
