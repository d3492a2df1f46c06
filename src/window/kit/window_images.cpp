#include "window/kit/window_images.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include "platform/resource_images.h"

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
        QPixmap drawn = QPixmap::fromImage(ResourceImages::imageNamed(m_name, size));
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
