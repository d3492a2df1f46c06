#pragma once

#include <QSizeF>
#include <QString>

#include <memory>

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

protected:
    QString m_imageName;
    QSizeF m_size{20, 20};
    double m_hMargin = 0;
    double m_vMargin = 0;
};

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
    QString imageHash() const;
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
    QString embeddedHash() const { return m_imageName; }
};

} // namespace quorvix
