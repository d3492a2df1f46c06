#pragma once

#include "base/color.h"

#include <QString>
#include <QStringList>

namespace quorvix {

// The named colours shared by styles, colour schemes and painters. Each call
// builds the colour anew; colours with equal components compare equal.
Color normalizedWhiteColor();
Color normalizedBlackColor();
Color normalizedGrayColor();
Color normalizedLightGray();
Color normalizedMediumGray();
Color normalizedDarkGray();
Color normalizedDarkGrayColor();
// The absence of a colour that is still a colour: the clear state.
Color normalizedClearColor();
bool isNormalizedClearColor(const Color &color);
Color matteWhite();
Color matteBlack();
Color appleUIBlue();
Color disabledControlColorLightMode();
Color readOnlyControlColorLightMode();

// The Material Design palette by hue and shade, e.g. "Red500", "LightBlueA200",
// "BlueGrey800", plus the two extra shades "Yellow75" and "Yellow150".
// An unknown name answers the clear colour.
Color materialColor(const QString &name);
bool hasMaterialColor(const QString &name);
// Every name of the palette, hues in palette order, shades ascending.
QStringList materialColorNames();

} // namespace quorvix
