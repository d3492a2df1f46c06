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

// Asks the base style for its icon the first time the icon is used.
class DeferredStandardIconEngine : public QIconEngine {
public:
    DeferredStandardIconEngine(QPointer<QStyle> style, QStyle::StandardPixmap which,
                               Qt::LayoutDirection direction)
        : m_style(std::move(style)), m_which(which), m_direction(direction) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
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

void DeferredIconStyle::install() {
    // Around the style the application would have had: asked for with -style or
    // QT_STYLE_OVERRIDE, else the desktop's.
    QStyle *base = QStyleFactory::create(QApplication::style()->name());
    QApplication::setStyle(base ? new DeferredIconStyle(base) : new DeferredIconStyle);
}

} // namespace quorvix
