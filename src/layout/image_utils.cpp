/*
 * Works out pixel sizes, tints bitmaps and looks up named images, keeping no state between calls.
 * Failure is reported through the result, a null image or an invalid size, so callers have to test
 * for it.
 */
#include "layout/image_utils.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>

#include <cmath>

#include "platform/string_table.h"

namespace quorvix {

QSize ImageUtils::getRepresentationSize(const QSizeF &pointSize,
                                        const QList<QSize> &representationPixelSizes) {
    qreal w = pointSize.width();
    qreal h = pointSize.height();
    const bool single = representationPixelSizes.size() == 1;
    for (const QSize &pixels : representationPixelSizes) {
        // Only widths are compared. A 32-point image with representations 16 and 24 wide keeps its
        // point size, but with the 16 alone it takes that one.
        if (pixels.width() > w) {
            w = pixels.width();
            h = pixels.height();
        } else if (single && pixels.width() >= 1 && pixels.height() >= 1) {
            w = pixels.width();
            h = pixels.height();
        }
    }
    return QSize(int(std::lround(w)), int(std::lround(h)));
}

QSize ImageUtils::getRepresentationSize(const QImage &image) {
    if (image.isNull())
        return QSize();
    return getRepresentationSize(image.deviceIndependentSize(), {image.size()});
}

QImage ImageUtils::tintWithColor(const QImage &image, const Color &color) {
    if (image.isNull())
        return QImage();
    QImage copy = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&copy);
    // SourceAtop keeps the alpha of the destination; an opaque colour replaces the pixel's own, a
    // translucent one blends with it.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    // The painter works in device-independent units, so 64 pixels at a ratio of 2 are covered by
    // 32.
    painter.fillRect(QRectF(QPointF(0, 0), copy.deviceIndependentSize()), color.toQColor());
    painter.end();
    return copy;
}

namespace {

// The name is joined to the icons directory, and one such as ".." or "a/b" would lead out of it.
bool isSafeResourceName(const QString &name) {
    return !name.isEmpty() && !name.startsWith(u'.') && !name.contains(u'/') && !name.contains(u'\\') &&
           !name.contains(QChar(0));
}

} // namespace

QImage ImageUtils::imageNamed(const QString &name, const QString &systemName) {
    if (!systemName.isEmpty()) {
        if (QIcon::hasThemeIcon(systemName)) {
            const QIcon icon = QIcon::fromTheme(systemName);
            const QList<QSize> sizes = icon.availableSizes();
            const QSize size = sizes.isEmpty() ? QSize(64, 64) : sizes.last();
            const QImage image = icon.pixmap(size).toImage();
            if (!image.isNull())
                return image;
        }
        // Also reached when the theme has the icon but yields a null pixmap; the search then goes
        // on with `name`.
        qWarning("System image not found:%s", qPrintable(systemName));
    }
    if (!isSafeResourceName(name))
        return QImage();
    const QDir icons(resourceDirectory() + QStringLiteral("/icons"));
    // The bare name comes first, so one that already carries its extension is found. A file that
    // fails to load does not end the search.
    for (const QString &candidate : {name, name + QStringLiteral(".png"), name + QStringLiteral(".svg")}) {
        const QString path = icons.filePath(candidate);
        if (QFileInfo(path).isFile()) {
            QImage image(path);
            if (!image.isNull())
                return image;
        }
    }
    return QImage();
}

} // namespace quorvix
