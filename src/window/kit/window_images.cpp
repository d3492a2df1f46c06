#include "window/kit/window_images.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include <cstdlib>

#include "platform/resource_images.h"
#include "window/kit/deferred_icon_style.h"

namespace quorvix {

namespace {

// The symbols that the freedesktop icon naming specification has a name for.
QString themeName(const QString &systemName) {
    static const QHash<QString, QString> names = {
        {QStringLiteral("arrow.uturn.backward"), QStringLiteral("edit-undo")},
        {QStringLiteral("arrow.uturn.forward"), QStringLiteral("edit-redo")},
        {QStringLiteral("plus"), QStringLiteral("list-add")},
        {QStringLiteral("trash"), QStringLiteral("edit-delete")},
        {QStringLiteral("scissors"), QStringLiteral("edit-cut")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy")},
        {QStringLiteral("doc.on.clipboard"), QStringLiteral("edit-paste")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("document-send")},
        {QStringLiteral("link"), QStringLiteral("insert-link")},
        {QStringLiteral("chevron.backward"), QStringLiteral("go-previous")},
        {QStringLiteral("face.smiling"), QStringLiteral("face-smile")},
        {QStringLiteral("xmark"), QStringLiteral("window-close")},
    };
    return names.value(systemName);
}

// Our symbols are drawn in a dark slate ink that reads on a light window but all but vanishes on
// a dark one (a contrast of about 2 to 1): under a dark palette the ink is a light slate instead.
// Their accent colours are kept, and so is the ink's coverage at each pixel (its alpha), so the
// shapes stay as drawn.
constexpr QRgb SymbolInk = 0x455a64;
constexpr QRgb SymbolInkOnDark = 0x90a4ae;

QPixmap inPaletteInk(const QImage &drawn) {
    if (drawn.isNull() || !DeferredIconStyle::isDarkPalette(QGuiApplication::palette()))
        return QPixmap::fromImage(drawn);
    QImage image = drawn.convertToFormat(QImage::Format_ARGB32);
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                   std::abs(qBlue(a) - qBlue(b)) <=
               24;
    };
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) > 0 && near(line[x], SymbolInk))
                line[x] = (line[x] & 0xff000000) | SymbolInkOnDark;
    }
    return QPixmap::fromImage(image);
}

// Draws a named picture of the resources at the size asked for, when it is
// asked for: a window full of buttons renders only what it shows.
class ResourceIconEngine : public QIconEngine {
public:
    explicit ResourceIconEngine(QString name) : m_name(std::move(name)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
        drawn.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, drawn);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override {
        QPixmap drawn = inPaletteInk(ResourceImages::imageNamed(m_name, size));
        if (mode == QIcon::Disabled || mode == QIcon::Selected) {
            QStyleOption option;
            option.palette = QApplication::palette();
            drawn = QApplication::style()->generatedIconPixmap(mode, drawn, &option);
        }
        return drawn;
    }
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine *clone() const override { return new ResourceIconEngine(m_name); }
    QString key() const override { return QStringLiteral("ResourceIconEngine"); }
    QString iconName() override { return m_name; }

private:
    QString m_name;
};

// Whether the desktop names an icon theme of its own: the fallback theme
// "hicolor" carries no action symbols, and looking into it costs start-up time.
bool hasDesktopIconTheme() {
    static const bool themed =
        !QIcon::themeName().isEmpty() && QIcon::themeName() != QLatin1String("hicolor");
    return themed;
}

} // namespace

QIcon windowImage(const QString &name, const QString &systemName) {
    const QString theme = themeName(systemName);
    if (!theme.isEmpty() && hasDesktopIconTheme() && QIcon::hasThemeIcon(theme))
        return QIcon::fromTheme(theme);
    if (!ResourceImages::hasImage(name))
        return QIcon();
    // Read meanwhile: the icon is drawn when its window first shows.
    ResourceImages::prepare(name);
    return QIcon(new ResourceIconEngine(name));
}

} // namespace quorvix
