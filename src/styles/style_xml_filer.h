#pragma once

#include "base/color.h"
#include "base/installable.h"
#include "platform/xml_element.h"

#include <QByteArrayView>

namespace quorvix {

class StyleSheet;
class TextStyle;
class NodeStyle;
class RelationStyle;
class NodeGroupStyle;

// Style objects as elements of the map XML document and back: the content of a style sheet, the
// styles of single elements and colour elements. Style-sheet files and style presets store their
// styles in exactly these words. The map format library installs its implementation at start-up
// (see initializeCore()); without one, sheet files and presets carry no style content.
class StyleXmlFiler : public Installable<StyleXmlFiler> {
public:
    virtual ~StyleXmlFiler() = default;

    // A sheet's map style, topic levels, line styles and free-text style into `element`.
    virtual void writeStyleSheet(const StyleSheet *sheet, XmlElement element) = 0;
    virtual void readStyleSheet(StyleSheet *sheet, XmlElement element) = 0;

    // A child of `root` named `tag` holding the customised properties; nothing when the style
    // customises nothing.
    virtual void writeTextStyle(const TextStyle *style, XmlElement root, QByteArrayView tag) = 0;
    virtual void writeNodeStyle(const NodeStyle *style, XmlElement root, QByteArrayView tag) = 0;
    virtual void writeRelationStyle(const RelationStyle *style, XmlElement root, QByteArrayView tag) = 0;
    // Every group-border property, as attributes of `element` itself.
    virtual void writeNodeGroupStyle(const NodeGroupStyle *style, XmlElement element) = 0;

    // Clear the customisation bits, then read the first child of `root` named `tag`; whether there
    // was one.
    virtual bool readTextStyle(TextStyle *style, XmlElement root, QByteArrayView tag) = 0;
    virtual bool readNodeStyle(NodeStyle *style, XmlElement root, QByteArrayView tag) = 0;
    virtual bool readRelationStyle(RelationStyle *style, XmlElement root, QByteArrayView tag) = 0;
    virtual void readNodeGroupStyle(NodeGroupStyle *style, XmlElement element) = 0;

    // A colour child named `name`: "r", "g", "b", or none="true" for no colour and the clear colour.
    virtual XmlElement writeColor(XmlElement parent, const OptionalColor &color, QByteArrayView name) = 0;
    // The colour of the first child named `name`; no colour when there is no such child or it holds none.
    virtual OptionalColor readColor(XmlElement parent, QByteArrayView name) = 0;
};

} // namespace quorvix
