/*
 * Resolves a picture's content keys to pixels and turns pixels and scale into a size on the map. A
 * key change leads through updateImage and setImage to updateDeviceSize, which tells the map of
 * the new bounds, after which the container hears of the change. Store notifications enter the
 * same path at updateImage or setImage, and scale changes join it at updateDeviceSize. The setters
 * return early when the value given is the one already held.
 */
#include "model/mind_map_image.h"

#include "model/composite_element.h"
#include "model/custom_image_store.h"
#include "model/image_source.h"
#include "model/image_utilities.h"
#include "model/mind_map.h"
#include "platform/string_table.h"

namespace quorvix {

namespace {

// Image-store keys are lower-case hexadecimal; a key given in another case names
// the same picture.
QString normalizedKey(const QString &key) {
    return key.isEmpty() ? QString() : key.toLower();
}

} // namespace

MindMapImage::MindMapImage(CompositeElement *container, const QString &imageHash,
                           const QString &thumbnailHash)
    : ContainedElement(container) {
    updateDeviceSize();
    // With both keys empty this returns early, and the picture keeps its 32 by 32 placeholder
    // size.
    setImageHash(imageHash, thumbnailHash);
}

MindMapImage::~MindMapImage() = default;

QRectF MindMapImage::bounds() {
    const QPointF c = absLocation();
    // The location is the centre, and the angle is not taken into account.
    return QRectF(c.x() - m_deviceSize.width() / 2, c.y() - m_deviceSize.height() / 2, m_deviceSize.width(),
                  m_deviceSize.height());
}

void MindMapImage::reportChange() {
    if (CompositeElement *c = container())
        c->containedElementChanged(this);
}

// ---- picture ------------------------------------------------------------------

QSizeF MindMapImage::getImageSize() const {
    if (m_image.isNull())
        return QSizeF(0, 0);
    return QSizeF(getRepresentationSize(m_image));
}

void MindMapImage::updateDeviceSize() {
    if (m_image.isNull()) {
        m_deviceSize = QSizeF(32, 32);
    } else {
        const QSizeF pixels = getImageSize();
        double factor = m_scale * cPointsPerPixel;
        const double shorter = qMin(pixels.width(), pixels.height());
        // A 100 by 30 picture at scale 1 has a shorter side of 16 points, under 24, so factor
        // becomes 24 / 30 = 0.8, the scale 1.5 and the size 80 by 24. The scale read back can
        // therefore exceed the one set.
        if (shorter * factor < cMinimumSide) {
            // The shorter side is raised to the minimum, and the scale with it.
            factor = cMinimumSide / qMax(shorter, 1.0);
            m_scale = factor / cPointsPerPixel;
        }
        m_deviceSize = QSizeF(pixels.width() * factor, pixels.height() * factor);
    }
    if (MindMap *map = mindMap())
        map->elementBoundsChanged(this);
}

void MindMapImage::setDeviceSize(const QSizeF &size) {
    if (size == m_deviceSize)
        return;
    // This leaves m_scale alone, so the next updateDeviceSize replaces the size with one worked
    // out from pixels and scale.
    m_deviceSize = size;
    reportChange();
}

void MindMapImage::setImage(const QImage &image) {
    if (image.isNull() && m_image.isNull())
        return;
    // Equal cache keys mean the two images share the same data; a separate copy with identical
    // pixels still counts as a change.
    if (!image.isNull() && !m_image.isNull() && image.cacheKey() == m_image.cacheKey())
        return;
    m_image = image;
    updateDeviceSize();
    reportChange();
}

void MindMapImage::updateImage() {
    MindMap *map = mindMap();
    CustomImageStore *store = map ? map->imageStore().get() : nullptr;
    QImage picture;
    if (store && !m_thumbnailHash.isEmpty())
        picture = store->customImageWithHash(m_thumbnailHash);
    if (picture.isNull() && store && !m_imageHash.isEmpty())
        picture = store->customImageWithHash(m_imageHash);
    // A null result is passed on too: it drops the old picture and brings back the placeholder
    // size.
    setImage(picture);
}

// ---- keys and link ------------------------------------------------------------

bool MindMapImage::equalStrings(const QString &a, const QString &b) {
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() && b.isEmpty();
    return a == b;
}

void MindMapImage::setImageHash(const QString &imageHash, const QString &thumbnailHash) {
    const QString image = normalizedKey(imageHash);
    const QString thumbnail = normalizedKey(thumbnailHash);
    if (equalStrings(image, m_imageHash) && equalStrings(thumbnail, m_thumbnailHash))
        return;
    if (!equalStrings(image, m_imageHash))
        m_imageHash = image;
    if (!equalStrings(thumbnail, m_thumbnailHash))
        m_thumbnailHash = thumbnail;
    // A change of either key drops the link, so a caller that sets both must set the keys first
    // and the link after.
    m_imageLink.clear();
    updateImage();
}

void MindMapImage::setImageLink(const QString &link) {
    // For example, pics\a.png is kept as pics/a.png, so isEqualLink must be given the
    // forward-slash form.
    const QString stored =
        link.isEmpty() ? QString() : QString(link).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (stored == m_imageLink && stored.isNull() == m_imageLink.isNull())
        return;
    m_imageLink = stored;
}

void MindMapImage::customImagesChanged(const QString &imageHash, int operation) {
    if (imageHash.isEmpty())
        return;
    // Stored keys are lower case and this comparison is exact, so the key reported has to be in
    // lower case too.
    if (imageHash == m_imageHash) {
        if (operation == int(CustomImageOperation::Stored))
            updateImage();
        else if (operation == int(CustomImageOperation::Deleted))
            setImage(QImage());
    }
    // Runs for a deletion as well: when the thumbnail can no longer be found, updateImage falls
    // back to the full picture.
    if (imageHash == m_thumbnailHash)
        updateImage();
}

void MindMapImage::collectReferencedImages(QSet<QString> &keys) {
    if (!m_imageHash.isEmpty())
        keys.insert(m_imageHash);
    if (!m_thumbnailHash.isEmpty())
        keys.insert(m_thumbnailHash);
}

// ---- placement ----------------------------------------------------------------

void MindMapImage::applyScale(double scale) {
    if (scale == m_scale)
        return;
    m_scale = scale;
    updateDeviceSize();
    reportChange();
}

void MindMapImage::setScale(double scale) {
    applyScale(qBound(0.1, scale, 10.0));
}

void MindMapImage::setDesignScale(double scale) {
    applyScale(qBound(0.05, scale, 100.0));
}

void MindMapImage::setAngle(double angle) {
    if (angle == m_angle)
        return;
    m_angle = angle;
    reportChange();
}

void MindMapImage::setPositionLocked(bool locked) {
    if (locked == m_positionLocked)
        return;
    m_positionLocked = locked;
    reportChange();
}

bool MindMapImage::shouldShowUnlockTool() const {
    return m_positionLocked || m_deviceSize.width() >= 192 || m_deviceSize.height() >= 192;
}

void MindMapImage::setImageSource(const ImageSource *source) {
    if (source == m_imageSource.get())
        return;
    if (!source) {
        m_imageSource.reset();
        return;
    }
    auto copy = std::make_unique<ImageSource>();
    copy->assign(source);
    m_imageSource = std::move(copy);
}

QString MindMapImage::toolTip(const QPointF &) {
    if (m_image.isNull())
        return localizedString(QStringLiteral("free_image_tool_tip"));
    const QSizeF pixels = getImageSize();
    const QString size = localizedString(QStringLiteral("image_size_width_x_height_fmt"))
                             .arg(qint64(pixels.width()))
                             .arg(qint64(pixels.height()));
    const QString scale =
        localizedString(QStringLiteral("print_dialog_scale_format")).arg(QString::asprintf("%.2f", m_scale));
    // Scale 1.5 reads as 200 dpi; the lower bound of 0.01 keeps a zero scale from dividing by
    // zero.
    const QString dpi = QString::asprintf("%.0f dpi", 300.0 / qMax(m_scale, 0.01));
    // One arg call fills all four places at once, so a percent sign in the translated text is not
    // taken for a place marker.
    return QStringLiteral("%1\n\n%2\n%3\n%4")
        .arg(localizedString(QStringLiteral("double_click_to_open_image")), size, scale, dpi);
}

} // namespace quorvix
