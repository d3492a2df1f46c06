#pragma once

#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

#include "model/image_source.h"

namespace quorvix {

class MindMapNode;

// The icon family a topic owns: a stock icon by name, a custom icon ("#" and an
// image key of the map's store) and the embedded picture. Images and sizes are
// resolved by the icon sets; the topic only keeps the object by name.
class NodeIcon {
public:
    explicit NodeIcon(const QString &imageName = QString());
    virtual ~NodeIcon() = default;

    const QString &imageName() const { return m_imageName; }
    void setImageName(const QString &name);
    virtual void updateImage() {}
    QSizeF size() const { return m_size; }
    void setSize(const QSizeF &size) { m_size = size; }
    double hMargin() const { return m_hMargin; }
    double vMargin() const { return m_vMargin; }
    virtual void customImagesChanged(const QString & /*imageHash*/, int /*operation*/) {}
    virtual bool isCustomIcon() const { return false; }

    // ---- stored with the map ----
    // The user's scale of the icon; NoIconCustomScale (0) when none.
    double customScale() const { return m_customScale; }
    void setCustomScale(double scale) { m_customScale = scale; }

protected:
    QString m_imageName;
    QSizeF m_size{20, 20};
    double m_hMargin = 0;
    double m_vMargin = 0;
    double m_customScale = 0;
};

inline constexpr double NoIconCustomScale = 0;

class StockIcon : public NodeIcon {
public:
    using NodeIcon::NodeIcon;
};

inline const QString CustomIconNamePrefix = QStringLiteral("#");

class CustomIcon : public NodeIcon {
public:
    CustomIcon(MindMapNode *node, const QString &imageName);
    bool isCustomIcon() const override { return true; }
    // The image key: the name without its "#" prefix.
    virtual QString imageHash() const;
    static bool isCustomIconImageName(const QString &name);
    MindMapNode *node() const { return m_node; }
    void forgetNode() { m_node = nullptr; }

protected:
    MindMapNode *m_node;
};

// A topic's embedded picture, named by its image key without prefix.
class EmbeddedImage : public CustomIcon {
public:
    EmbeddedImage(MindMapNode *node, const QString &imageHash) : CustomIcon(node, imageHash) {}
    // An embedded picture's name is its key: there is no prefix to strip.
    QString imageHash() const override { return m_imageName; }
    QString embeddedHash() const { return m_imageName; }

    // ---- stored with the map ----
    double scale() const { return m_scale; }
    void setScale(double scale) { m_scale = scale; }
    const std::optional<ImageSource> &imageSource() const { return m_imageSource; }
    void setImageSource(const std::optional<ImageSource> &source) { m_imageSource = source; }

private:
    double m_scale = 1.0;
    std::optional<ImageSource> m_imageSource;
};

} // namespace quorvix
