#pragma once

#include "platform/xml_element.h"
#include "styles/element_style.h"

#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <memory>

namespace quorvix {

class TextStyle;
class NodeStyle;
class RelationStyle;
class NodeGroupStyle;

// A saved style the user applies to selected elements in one step, with its preview picture.
// Its style has no parent: only the properties it customises carry meaning when applied (a group
// border preset gives its whole style). One subclass per kind of styled element.
class StylePreset {
public:
    // The side of the square preview picture, in points.
    static constexpr int cPreviewSize = 40;

    virtual ~StylePreset() = default;
    StylePreset(const StylePreset &) = delete;
    StylePreset &operator=(const StylePreset &) = delete;

    // Redraws the preview: every property the preset does not customise is taken from `reference`
    // (group borders use their own style alone).
    virtual void updateImage(const ElementStyle *reference);
    // 24 upper-case hexadecimal digits made on first request; identifies the preset in a browser,
    // never stored.
    QString UID() const;
    // Copies every property and customisation bit of a style of the preset's kind; another kind is ignored.
    virtual void assignStyle(const ElementStyle *style);
    // The "style" child of a "preset" element, in the map document's words.
    virtual void writeToElement(XmlElement preset) const;
    virtual void readFromElement(XmlElement preset);

    ElementStyle *style() const { return m_style.get(); }
    const QImage &image() const { return m_image; }
    void setImage(const QImage &image) { m_image = image; }

    // The scale of the preview's pixels to its points.
    static qreal previewPixelRatio() { return 2.0; }

protected:
    explicit StylePreset(std::shared_ptr<ElementStyle> style) : m_style(std::move(style)) {}
    // A transparent picture of the preview size, ready for a painter in points (y down).
    static QImage newPreviewImage();

    std::shared_ptr<ElementStyle> m_style;
    QImage m_image;

private:
    mutable QString m_uid;
};

// A preset of one kind of style: its own style of that kind, made with it; assigning takes a
// style of that kind and ignores any other. Made for the four kinds below.
template <class Style> class StylePresetOf : public StylePreset {
public:
    void assignStyle(const ElementStyle *style) override;

protected:
    StylePresetOf();
    Style *kindStyle() const;
};

class TextStylePreset : public StylePresetOf<TextStyle> {
public:
    TextStyle *textStyle() const { return kindStyle(); }
    void updateImage(const ElementStyle *reference) override;
    void writeToElement(XmlElement preset) const override;
    void readFromElement(XmlElement preset) override;
};

class NodeStylePreset : public StylePresetOf<NodeStyle> {
public:
    NodeStyle *nodeStyle() const { return kindStyle(); }
    void updateImage(const ElementStyle *reference) override;
    void writeToElement(XmlElement preset) const override;
    void readFromElement(XmlElement preset) override;
};

class RelationStylePreset : public StylePresetOf<RelationStyle> {
public:
    RelationStyle *relationStyle() const { return kindStyle(); }
    void updateImage(const ElementStyle *reference) override;
    void writeToElement(XmlElement preset) const override;
    void readFromElement(XmlElement preset) override;
};

class NodeGroupStylePreset : public StylePresetOf<NodeGroupStyle> {
public:
    NodeGroupStyle *nodeGroupStyle() const { return kindStyle(); }
    void updateImage(const ElementStyle *reference) override;
    void writeToElement(XmlElement preset) const override;
    void readFromElement(XmlElement preset) override;
};

// The outlines of the hull and cloud-hull group border previews, in tenths of the bounds' width.
void addHullToPath(QPainterPath &path, const QRectF &bounds);
void addCloudHullToPath(QPainterPath &path, const QRectF &bounds);

} // namespace quorvix
