#pragma once

#include <QProxyStyle>

namespace quorvix {

// The application's style, which hands out the style's own pictures for the
// tool bar's overflow button and the text fields' clear button only when they
// are drawn. The base style reads them from image files, and the first image
// read starts every image plugin of the system: a window whose tool bar fits
// and whose search field is empty does not pay for that before it shows.
//
// It also draws the main window's tool bar background in narrow strips, each
// clipped to its part of the bar. A one-pixel line is drawn one pixel at a time,
// and Qt's raster engine hands a batch of 96 or more such pixels to its pool
// threads and waits for them: the two lines along the bottom of a wide bar cost a
// millisecond or more in every paint of the bar, mostly in waking those threads.
// Within a strip the batches stay small and the pixels are the same.
//
// Under a dark palette it keeps three of the base style's drawings visible: the frames
// of check boxes and radio buttons and the tracks of sliders with their tick marks (a
// shade darker than the window, all but invisible on a dark one) are drawn from a window
// colour lightened towards the text's, and the tool bar's overflow arrows take the
// palette's button text colour in place of their fixed dark grey.
class DeferredIconStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;

    // Whether a palette is a dark one: its window colour darker than the middle grey.
    static bool isDarkPalette(const QPalette &palette);

    // The widest strip, in pixels, whose lines stay on the painting thread.
    static constexpr int StripDevicePixels = 64;

    // Makes this style the application's style, around the style it would have had.
    static void install();
};

} // namespace quorvix
