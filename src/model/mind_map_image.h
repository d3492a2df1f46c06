#pragma once

#include <QImage>
#include <QSizeF>

#include <memory>

#include "model/contained_element.h"
#include "model/image_source.h"

#include <optional>

namespace quorvix {

class ImageSource;

// A free picture pinned to a topic or a line, shown from the map's image store by
// its content key (the thumbnail's when there is one), scaled, optionally locked
// against moving and linked to a full-size original.
class MindMapImage : public ContainedElement {
public:
    // Points per pixel at scale 1.
    static constexpr double cPointsPerPixel = 0.5333333333333333;
    // The shorter side of a picture is never drawn smaller than this.
    static constexpr double cMinimumSide = 24.0;

    MindMapImage(CompositeElement *container, const QString &imageHash, const QString &thumbnailHash);
    ~MindMapImage() override;

    ElementType elementType() const override { return ElementTypeImage; }
    // The device size centred on the picture's location.
    QRectF bounds() override;
    bool isEditing() const override { return false; }
    QString toolTip(const QPointF &point) override;
    void collectReferencedImages(QSet<QString> &keys) override;

    // ---- picture ----
    const QImage &image() const { return m_image; }
    void setImage(const QImage &image);
    // Loads the picture from the map's image store: the thumbnail, else the full picture.
    void updateImage();
    // The picture's pixel size; zero without a picture.
    QSizeF getImageSize() const;
    void updateDeviceSize();
    QSizeF deviceSize() const { return m_deviceSize; }
    void setDeviceSize(const QSizeF &size);

    // ---- keys and link ----
    void setImageHash(const QString &imageHash, const QString &thumbnailHash);
    const QString &imageHash() const { return m_imageHash; }
    const QString &thumbnailHash() const { return m_thumbnailHash; }
    bool isEqualImageHash(const QString &key) const { return equalStrings(key, m_imageHash); }
    bool isEqualThumbnailHash(const QString &key) const { return equalStrings(key, m_thumbnailHash); }
    bool isEqualLink(const QString &link) const { return equalStrings(link, m_imageLink); }
    QString imageLink() const { return m_imageLink; }
    // Stores the path with forward slashes; an empty path clears the link.
    void setImageLink(const QString &link);
    // The store reported a change of `imageHash` (operation 0 stored, 1 deleted).
    virtual void customImagesChanged(const QString &imageHash, int operation);

    // ---- placement ----
    double scale() const { return m_scale; }
    // Clamped to 0.1 ... 10 (the stored scale of commands and files).
    void setScale(double scale);
    // Clamped to 0.05 ... 100 (the resize handle while it is dragged).
    void setDesignScale(double scale);
    double angle() const { return m_angle; }
    void setAngle(double angle);
    bool positionLocked() const { return m_positionLocked; }
    void setPositionLocked(bool locked);
    bool shouldShowUnlockTool() const;

    // ---- origin ----
    const ImageSource *imageSource() const { return m_imageSource.get(); }
    // Keeps a copy of the record (or none).
    void setImageSource(const ImageSource *source);

    // Both empty (null and "" alike), or both non-empty and equal.
    static bool equalStrings(const QString &a, const QString &b);

private:
    void applyScale(double scale);
    void reportChange();

    double m_angle = 0;
    double m_scale = 1.0;
    QSizeF m_deviceSize{32, 32};
    QImage m_image;
    QString m_imageHash;
    QString m_thumbnailHash;
    QString m_imageLink;
    bool m_positionLocked = false;
    std::unique_ptr<ImageSource> m_imageSource;
};

} // namespace quorvix
