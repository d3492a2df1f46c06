#include "window/kit/deferred_icon_style.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <array>

#include "platform/resource_images.h"

namespace quorvix {

namespace {

// The overflow button's picture as the common style makes it, from the same
// files of Qt's resources, read without the image plugins. Null when a file is
// missing (another Qt) or the desktop has an icon theme of its own.
QIcon plainExtensionIcon(QStyle::StandardPixmap which, Qt::LayoutDirection direction) {
    const QString theme = QIcon::themeName();
    if (!theme.isEmpty() && theme != QLatin1String("hicolor"))
        return QIcon();
    QString stem;
    std::array<int, 3> sizes = {8, 16, 32};
    if (which == QStyle::SP_ToolBarVerticalExtensionButton) {
        stem = QStringLiteral("toolbar-ext-v-");
        sizes = {5, 10, 20};
    } else {
        stem = direction == Qt::RightToLeft ? QStringLiteral("toolbar-ext-h-rtl-")
                                            : QStringLiteral("toolbar-ext-h-");
    }
    QIcon icon;
    for (int size : sizes) {
        const QImage image =
            ResourceImages::readFile(QStringLiteral(":/qt-project.org/styles/commonstyle/images/") + stem +
                                     QString::number(size) + QStringLiteral(".png"));
        if (image.isNull())
            return QIcon();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

// The colour the frames of check boxes, radio buttons and slider tracks are drawn from under
// a dark palette: the base style darkens the window colour for them, which on a dark window
// leaves a frame barely lighter than nothing. Halfway and more towards the text colour, darkened as the
// style darkens it, the frame stands out as it does on a light window.
QColor indicatorFrameWindowColor(const QPalette &palette, QPalette::ColorGroup group) {
    const QColor window = palette.color(group, QPalette::Window);
    const QColor text = palette.color(group, QPalette::WindowText);
    const double k = 0.6;
    return QColor::fromRgbF(float(window.redF() + k * (text.redF() - window.redF())),
                            float(window.greenF() + k * (text.greenF() - window.greenF())),
                            float(window.blueF() + k * (text.blueF() - window.blueF())));
}

// The window colour of a palette, in every group, replaced by the one frames are drawn from.
void lightenFramesWindow(QPalette &palette) {
    const QPalette original = palette;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Window, indicatorFrameWindowColor(original, group));
}

// The overflow arrows in the colour of the button text: the base style's fixed dark grey
// is lost on a dark tool bar. The arrows' own shape (their alpha) is kept.
QPixmap inButtonTextColor(QPixmap pixmap, QIcon::Mode mode) {
    const QPalette palette = QGuiApplication::palette();
    if (pixmap.isNull() || !DeferredIconStyle::isDarkPalette(palette))
        return pixmap;
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(
        QRect(QPoint(), pixmap.size()),
        palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::ButtonText));
    return pixmap;
}

// Asks the base style for its icon the first time the icon is used.
class DeferredStandardIconEngine : public QIconEngine {
public:
    DeferredStandardIconEngine(QPointer<QStyle> style, QStyle::StandardPixmap which,
                               Qt::LayoutDirection direction)
        : m_style(std::move(style)), m_which(which), m_direction(direction) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override {
        if (!isArrows() || !DeferredIconStyle::isDarkPalette(QGuiApplication::palette())) {
            icon().paint(painter, rect, Qt::AlignCenter, mode, state);
            return;
        }
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap arrows = scaledPixmap(rect.size(), mode, state, scale);
        QRect target(QPoint(), arrows.deviceIndependentSize().toSize());
        target.moveCenter(rect.center());
        painter->drawPixmap(target, arrows);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        const QPixmap made = icon().pixmap(size, mode, state);
        return isArrows() ? inButtonTextColor(made, mode) : made;
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        const QPixmap made = icon().pixmap(size, scale, mode, state);
        return isArrows() ? inButtonTextColor(made, mode) : made;
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    // The style's own pictures always exist: asking must not read them.
    bool isNull() override { return false; }
    QIconEngine *clone() const override {
        auto *copy = new DeferredStandardIconEngine(m_style, m_which, m_direction);
        copy->m_icon = m_icon;
        copy->m_made = m_made;
        return copy;
    }
    QString key() const override { return QStringLiteral("DeferredStandardIconEngine"); }

private:
    bool isArrows() const { return m_which != QStyle::SP_LineEditClearButton; }

    const QIcon &icon() {
        if (!m_made && m_style) {
            m_made = true;
            if (m_which != QStyle::SP_LineEditClearButton)
                m_icon = plainExtensionIcon(m_which, m_direction);
            if (m_icon.isNull()) {
                // The picture for the direction the icon was asked for in.
                QStyleOption option;
                option.direction = m_direction;
                m_icon = m_style->standardIcon(m_which, &option);
            }
        }
        return m_icon;
    }

    QPointer<QStyle> m_style;
    QStyle::StandardPixmap m_which;
    Qt::LayoutDirection m_direction;
    QIcon m_icon;
    bool m_made = false;
};

} // namespace

QIcon DeferredIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option,
                                      const QWidget *widget) const {
    switch (standardIcon) {
    case SP_ToolBarHorizontalExtensionButton:
    case SP_ToolBarVerticalExtensionButton:
    case SP_LineEditClearButton: {
        const Qt::LayoutDirection direction = option ? option->direction : QGuiApplication::layoutDirection();
        return QIcon(new DeferredStandardIconEngine(baseStyle(), standardIcon, direction));
    }
    default:
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    }
}

void DeferredIconStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                    const QWidget *widget) const {
    // Strips along a horizontal bar painted one device pixel per pixel, as most
    // screens paint it; a scaled or turned painter draws the bar in one go.
    const bool inStrips = element == CE_ToolBar && option && painter && (option->state & State_Horizontal) &&
                          painter->deviceTransform().type() <= QTransform::TxTranslate &&
                          option->rect.width() > StripDevicePixels;
    if (!inStrips) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const QRect rect = option->rect;
    for (int x = rect.left(); x <= rect.right(); x += StripDevicePixels) {
        painter->save();
        painter->setClipRect(
            QRect(x, rect.top(), std::min(StripDevicePixels, rect.right() + 1 - x), rect.height()),
            painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        QProxyStyle::drawControl(element, option, painter, widget);
        painter->restore();
    }
}

bool DeferredIconStyle::isDarkPalette(const QPalette &palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}

void DeferredIconStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                      const QWidget *widget) const {
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    if ((element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton) || !button ||
        !isDarkPalette(button->palette)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    QStyleOptionButton framed(*button);
    lightenFramesWindow(framed.palette);
    QProxyStyle::drawPrimitive(element, &framed, painter, widget);
}

void DeferredIconStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                           QPainter *painter, const QWidget *widget) const {
    const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
    const SubControls track = SC_SliderGroove | SC_SliderTickmarks;
    if (control != CC_Slider || !slider || !(slider->subControls & track) || !isDarkPalette(slider->palette)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // The track and its tick marks from the lightened window colour, the handle over them as
    // the base style draws it.
    QStyleOptionSlider framed(*slider);
    framed.subControls &= track;
    lightenFramesWindow(framed.palette);
    QProxyStyle::drawComplexControl(control, &framed, painter, widget);
    QStyleOptionSlider handle(*slider);
    handle.subControls &= ~track;
    if (handle.subControls)
        QProxyStyle::drawComplexControl(control, &handle, painter, widget);
}

void DeferredIconStyle::install() {
    // Around the style the application would have had: asked for with -style or
    // QT_STYLE_OVERRIDE, else the desktop's.
    QStyle *base = QStyleFactory::create(QApplication::style()->name());
    QApplication::setStyle(base ? new DeferredIconStyle(base) : new DeferredIconStyle);
}

} // namespace quorvix
