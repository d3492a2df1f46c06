#pragma once

#include <QProxyStyle>

namespace quorvix {

// The application's style, which hands out the style's own pictures for the
// tool bar's overflow button and the text fields' clear button only when they
// are drawn. The base style reads them from image files, and the first image
// read starts every image plugin of the system: a window whose tool bar fits
// and whose search field is empty does not pay for that before it shows.
class DeferredIconStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;

    // Makes this style the application's style, around the style it would have had.
    static void install();
};

} // namespace quorvix
