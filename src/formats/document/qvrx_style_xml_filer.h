#pragma once

#include "styles/style_xml_filer.h"

namespace quorvix {

// The map document's style elements behind the styles library's filer interface, so that style
// sheet files and style presets store their styles exactly as maps do.
class QvrxStyleXmlFiler : public StyleXmlFiler {
public:
    void writeStyleSheet(const StyleSheet *sheet, XmlElement element) override;
    void readStyleSheet(StyleSheet *sheet, XmlElement element) override;
    void writeTextStyle(const TextStyle *style, XmlElement root, QByteArrayView tag) override;
    void writeNodeStyle(const NodeStyle *style, XmlElement root, QByteArrayView tag) override;
    void writeRelationStyle(const RelationStyle *style, XmlElement root, QByteArrayView tag) override;
    void writeNodeGroupStyle(const NodeGroupStyle *style, XmlElement element) override;
    bool readTextStyle(TextStyle *style, XmlElement root, QByteArrayView tag) override;
    bool readNodeStyle(NodeStyle *style, XmlElement root, QByteArrayView tag) override;
    bool readRelationStyle(RelationStyle *style, XmlElement root, QByteArrayView tag) override;
    void readNodeGroupStyle(NodeGroupStyle *style, XmlElement element) override;
    XmlElement writeColor(XmlElement parent, const OptionalColor &color, QByteArrayView name) override;
    OptionalColor readColor(XmlElement parent, QByteArrayView name) override;
};

// Installs the shared filer into the styles library.
void installStyleXmlFiler();

} // namespace quorvix
