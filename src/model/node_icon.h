#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

#include "model/image_source.h"

namespace quorvix {

class MindMapNode;

inline constexpr double NoIconCustomScale = 0;
inline const QString CustomIconNamePrefix = QStringLiteral("#");

// The icon family a topic owns: a stock icon by name, a custom icon ("#" and an
// image key of the map's store), the embedded picture and the link icon. Each
// turns its name into a picture and works out the size in points at which the
// topic draws it.
class NodeIcon {
public:
    explicit NodeIcon(const QString &imageName = QString());
    virtual ~NodeIcon();
    NodeIcon(const NodeIcon &) = delete;
    NodeIcon &operator=(const NodeIcon &) = delete;

    const QString &imageName() const { return m_imageName; }
    // A different name is stored and the picture resolved again.
    void setImageName(const QString &name);
    const QImage &image() const { return m_image; }
    void setImage(const QImage &image) { m_image = image; }
    virtual void updateImage() {}
    // The picture shown for a name no icon set knows ("missing_32").
    static QImage missingStockIconImage();

    // The user's scale of a custom icon; the base keeps none.
    virtual double customScale() const { return NoIconCustomScale; }
    virtual void setCustomScale(double) {}
    virtual bool hasCustomScale() const { return false; }

    // Display size in points, margins included.
    QSizeF size() const { return m_size; }
    void setSize(const QSizeF &size) { m_size = size; }
    double hMargin() const { return m_hMargin; }
    double vMargin() const { return m_vMargin; }

    virtual void customImagesChanged(const QString & /*imageHash*/, int /*operation*/) {}
    virtual bool isCustomIcon() const { return false; }

protected:
    QString m_imageName;
    QImage m_image;
    QSizeF m_size{20, 20};
    double m_hMargin = 0;
    double m_vMargin = 0;
};

// An icon of the stock icon registry, looked up by its name.
class StockIcon : public NodeIcon {
public:
    explicit StockIcon(const QString &imageName);
    // The registry's picture (or the missing-icon picture); a picture w pixels
    // wide is 0.625 w points square up to 32 pixels, 0.5 w beyond.
    void updateImage() override;
};

// A picture of the map's image store shown as the topic's icon, named "#" and
// its image key; the topic forwards the store's changes to it.
class CustomIcon : public NodeIcon {
public:
    CustomIcon(MindMapNode *node, const QString &imageName, double hMargin = 0, double vMargin = 0);

    bool isCustomIcon() const override { return true; }
    static bool isCustomIconImageName(const QString &name);
    // The image key: the name without its "#" prefix.
    virtual QString imageHash() const;
    virtual double getScale() const;
    virtual double getMaxBoxSize() const { return 96.0; }
    double customScale() const override { return m_customScale; }
    void setCustomScale(double scale) override;
    bool hasCustomScale() const override { return m_customScale > 0.01; }

    void updateImage() override;
    // Fits the picture into its box by its scale and tells the topic when the size changed.
    void updateSize();
    void customImagesChanged(const QString &imageHash, int operation) override;

    MindMapNode *node() const { return m_node; }
    // The topic is going away: no more size reports to it.
    void forgetNode() { m_node = nullptr; }

protected:
    struct Deferred {};
    // For subclasses: stores topic and margins only; the subclass finishes with setUp().
    CustomIcon(Deferred, MindMapNode *node, double hMargin, double vMargin);
    virtual void initialize() {}
    void setUp(const QString &imageName);

    MindMapNode *m_node;
    double m_customScale = NoIconCustomScale;
};

// A topic's embedded picture, named by its image key without prefix.
class EmbeddedImage : public CustomIcon {
public:
    static constexpr double InitialScale = 1.875;

    EmbeddedImage(MindMapNode *node, const QString &imageHash);
    QString imageHash() const override { return m_imageName; }
    QString embeddedHash() const { return m_imageName; }
    double getScale() const override { return m_scale; }
    // MaximumEmbeddedImageSize x 3.125: 2000 points.
    double getMaxBoxSize() const override;

    double scale() const { return m_scale; }
    // Limited to 0.5 ... 5.0 (commands, files, the end of a resize).
    void setScale(double scale);
    // Limited to 0.05 ... 100.0 (while the canvas resizes the picture).
    void setDesignScale(double scale);
    const std::optional<ImageSource> &imageSource() const { return m_imageSource; }
    void setImageSource(const std::optional<ImageSource> &source) { m_imageSource = source; }

protected:
    void initialize() override { m_scale = InitialScale; }

private:
    void applyScale(double scale);

    double m_scale = InitialScale;
    std::optional<ImageSource> m_imageSource;
};

// The small icon beside a topic's link: a resource picture drawn at half its
// pixel width ("link_32" 16 points, "ic8_96_id_card" 48 points).
class LinkIcon : public NodeIcon {
public:
    explicit LinkIcon(const QString &imageName);
    void updateImage() override;
};

} // namespace quorvix
