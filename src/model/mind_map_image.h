#pragma once

#include <QSizeF>

#include "model/contained_element.h"
#include "model/image_source.h"

#include <optional>

namespace quorvix {

// A free picture pinned to a topic or a line, shown from the map's image store.
class MindMapImage : public ContainedElement {
public:
    MindMapImage(CompositeElement *container, const QString &imageHash, const QString &thumbnailHash);

    ElementType elementType() const override { return ElementTypeImage; }
    QRectF bounds() override;
    bool isEditing() const override { return false; }
    void collectReferencedImages(QSet<QString> &keys) override;

    void setImageHash(const QString &imageHash, const QString &thumbnailHash);
    const QString &imageHash() const { return m_imageHash; }
    const QString &thumbnailHash() const { return m_thumbnailHash; }
    QString imageLink() const { return m_imageLink; }
    void setImageLink(const QString &link);
    double scale() const { return m_scale; }
    void setScale(double scale);
    double angle() const { return m_angle; }
    void setAngle(double angle);
    bool positionLocked() const { return m_positionLocked; }
    void setPositionLocked(bool locked);
    QSizeF deviceSize() const { return m_deviceSize; }
    void setDeviceSize(const QSizeF &size);
    virtual void customImagesChanged(const QString &imageHash, int operation);

    static bool equalStrings(const QString &a, const QString &b);

    // ---- stored with the map ----
    const std::optional<ImageSource> &imageSource() const { return m_imageSource; }
    void setImageSource(const std::optional<ImageSource> &source) { m_imageSource = source; }

private:
    double m_angle = 0;
    double m_scale = 1.0;
    QSizeF m_deviceSize;
    QString m_imageHash;
    QString m_thumbnailHash;
    QString m_imageLink;
    bool m_positionLocked = false;
    std::optional<ImageSource> m_imageSource;
};

} // namespace quorvix
