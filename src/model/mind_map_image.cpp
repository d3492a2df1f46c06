#include "model/mind_map_image.h"

#include "model/composite_element.h"

namespace quorvix {

MindMapImage::MindMapImage(CompositeElement *container, const QString &imageHash,
                           const QString &thumbnailHash)
    : ContainedElement(container) {
    setImageHash(imageHash, thumbnailHash);
}

QRectF MindMapImage::bounds() {
    const QPointF c = absLocation();
    return QRectF(c.x() - m_deviceSize.width() / 2, c.y() - m_deviceSize.height() / 2, m_deviceSize.width(),
                  m_deviceSize.height());
}

void MindMapImage::collectReferencedImages(QSet<QString> &keys) {
    if (!m_imageHash.isEmpty())
        keys.insert(m_imageHash);
    if (!m_thumbnailHash.isEmpty())
        keys.insert(m_thumbnailHash);
}

bool MindMapImage::equalStrings(const QString &a, const QString &b) {
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() && b.isEmpty();
    return a == b;
}

void MindMapImage::setImageHash(const QString &imageHash, const QString &thumbnailHash) {
    if (equalStrings(imageHash, m_imageHash) && equalStrings(thumbnailHash, m_thumbnailHash))
        return;
    m_imageHash = imageHash.toLower();
    m_thumbnailHash = thumbnailHash.toLower();
    m_imageLink.clear();
}

void MindMapImage::setImageLink(const QString &link) {
    m_imageLink = link.isEmpty() ? QString() : QString(link).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

void MindMapImage::setScale(double scale) {
    scale = qBound(0.1, scale, 10.0);
    if (scale == m_scale)
        return;
    m_scale = scale;
    if (CompositeElement *c = container())
        c->containedElementChanged(this);
}

void MindMapImage::setAngle(double angle) {
    if (angle == m_angle)
        return;
    m_angle = angle;
    if (CompositeElement *c = container())
        c->containedElementChanged(this);
}

void MindMapImage::setPositionLocked(bool locked) {
    if (locked == m_positionLocked)
        return;
    m_positionLocked = locked;
    if (CompositeElement *c = container())
        c->containedElementChanged(this);
}

void MindMapImage::setDeviceSize(const QSizeF &size) {
    if (size == m_deviceSize)
        return;
    m_deviceSize = size;
    if (CompositeElement *c = container())
        c->containedElementChanged(this);
}

void MindMapImage::customImagesChanged(const QString &, int) {}

} // namespace quorvix
