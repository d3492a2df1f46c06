/*
 * Converts colours to hue, saturation and lightness and back, working from the largest and
 * smallest components. Hue is a fraction of the full circle, with red at 0, green at 1/3 and blue
 * at 2/3, and both directions wrap it around.
 */
#include "styles/hsl_transformer.h"

#include <algorithm>

namespace quorvix {

HSL HSLTransformer::colorToHSL(const Color &color) {
    const double r = color.red(), g = color.green(), b = color.blue();
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double d = max - min;
    HSL hsl;
    hsl.lightness = (max + min) / 2.0;
    // Greys leave here with hue and saturation 0; below, d is positive, so nothing is divided by
    // zero.
    if (d == 0)
        return hsl;
    hsl.saturation = hsl.lightness < 0.5 ? d / (max + min) : d / (2.0 - max - min);
    const double dR = ((max - r) / 6.0 + d / 2.0) / d;
    const double dG = ((max - g) / 6.0 + d / 2.0) / d;
    const double dB = ((max - b) / 6.0 + d / 2.0) / d;
    double h = 0;
    if (r == max)
        h = dB - dG;
    else if (g == max)
        h = 1.0 / 3.0 + dR - dB;
    else
        h = 2.0 / 3.0 + dG - dR;
    // Red 1, green 0, blue 0.5 gives 7/12 - 2/3 = -1/12, which wraps to 11/12.
    if (h < 0)
        h += 1;
    if (h > 1)
        h -= 1;
    hsl.hue = h;
    return hsl;
}

static double hueToComponent(double p, double q, double t) {
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (6 * t < 1)
        return p + (q - p) * 6 * t;
    if (2 * t < 1)
        return q;
    if (3 * t < 2)
        return p + (q - p) * (2.0 / 3.0 - t) * 6;
    return p;
}

Color HSLTransformer::hslToColor(const HSL &hsl) {
    const double h = hsl.hue, s = hsl.saturation, l = hsl.lightness;
    if (s == 0)
        return Color::fromRgb(l, l, l);
    const double q = l < 0.5 ? l * (1 + s) : l + s - s * l;
    const double p = 2 * l - q;
    return Color::fromRgb(hueToComponent(p, q, h + 1.0 / 3.0), hueToComponent(p, q, h),
                          hueToComponent(p, q, h - 1.0 / 3.0));
}

double HSLTransformer::colorToLuminance(const Color &color) {
    return colorToHSL(color).lightness;
}

} // namespace quorvix
