/*
 * Resolves stock icon names to pictures from two tables, one of resource names and one of drawing
 * handlers, and caches what the handlers draw by name and pixel size. A definition moves its name
 * into one table and out of the other. Look-ups have the icon sets made first, then try the
 * resources before the handlers; an unknown name gives a null image.
 */
#include "model/stock_icons.h"

#include "model/custom_image_store.h"
#include "model/flat_stock_icons.h"
#include "model/named_diagram_icons.h"
#include "platform/resource_images.h"

namespace quorvix {

namespace {

// Each axis is scaled on its own to fill the pixels: 16 by 16 points at 32 by 48 pixels are drawn
// with factors 2 and 3. The empty-size check also keeps the division from meeting a zero.
QImage drawRuntime(const StockIcons::RuntimeImage &image, const QSize &pixels) {
    if (!image.draw || image.pointSize.isEmpty() || pixels.isEmpty())
        return QImage();
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(double(pixels.width()) / image.pointSize.width(),
                  double(pixels.height()) / image.pointSize.height());
    image.draw(painter);
    painter.end();
    return out;
}

} // namespace

StockIcons &StockIcons::instance() {
    static StockIcons icons;
    return icons;
}

StockIcons::StockIcons() {
    // Pictures of the stores that stand for a stock icon ("." references) come from here.
    CustomImageStore::setStockIconResolver(
        [](const QString &name) { return StockIcons::instance().iconNamed(name); });
}

void StockIcons::ensureIconSets() {
    if (m_iconSetsMade)
        return;
    // Set before the sets are made, so a look-up during their making returns at once instead of
    // starting them again.
    m_iconSetsMade = true;
    NamedDiagramIcons::namedDiagramIcons();
    FlatStockIcons::flatStockIcons();
}

void StockIcons::defineIcon(const QString &name, const QString &resourceName) {
    m_runTimeImages.remove(name);
    m_runTimeRenders.remove(name);
    m_iconResourceMap.insert(name, resourceName);
}

void StockIcons::defineRuntimeIcon(const QString &name, const RuntimeImage &image) {
    m_iconResourceMap.remove(name);
    // Otherwise sizes drawn by an earlier handler of this name would still come from the cache.
    m_runTimeRenders.remove(name);
    m_runTimeImages.insert(name, image);
}

QImage StockIcons::iconNamed(const QString &name) {
    if (name.isEmpty())
        return QImage();
    ensureIconSets();
    const auto resource = m_iconResourceMap.constFind(name);
    if (resource != m_iconResourceMap.cend())
        return ResourceImages::imageNamed(resource.value());
    const auto runtime = m_runTimeImages.constFind(name);
    if (runtime == m_runTimeImages.cend())
        return QImage();
    return iconNamed(name, runtime->pointSize);
}

QImage StockIcons::iconNamed(const QString &name, const QSize &pixelSize) {
    if (name.isEmpty() || pixelSize.isEmpty())
        return QImage();
    ensureIconSets();
    const auto resource = m_iconResourceMap.constFind(name);
    if (resource != m_iconResourceMap.cend())
        return ResourceImages::imageNamed(resource.value(), pixelSize);
    const auto runtime = m_runTimeImages.constFind(name);
    if (runtime == m_runTimeImages.cend())
        return QImage();
    QHash<quint64, QImage> &renders = m_runTimeRenders[name];
    // Width in the upper 32 bits and height in the lower, so 32 by 16 and 16 by 32 differ.
    const quint64 key = (quint64(quint32(pixelSize.width())) << 32) | quint32(pixelSize.height());
    const auto found = renders.constFind(key);
    if (found != renders.cend())
        return found.value();
    // Tested before the insert: a name holds at most 65 sizes, and the next new one empties its
    // cache.
    if (renders.size() > 64)
        renders.clear();
    const QImage image = drawRuntime(runtime.value(), pixelSize);
    renders.insert(key, image);
    return image;
}

QString StockIcons::resourceNameForIcon(const QString &name) {
    ensureIconSets();
    return m_iconResourceMap.value(name);
}

bool StockIcons::hasIcon(const QString &name) {
    return !iconNamed(name).isNull();
}

} // namespace quorvix
