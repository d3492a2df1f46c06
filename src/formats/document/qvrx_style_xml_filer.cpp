/*
 * Connects the styles library to the map document's XML code by forwarding its style calls to
 * static functions of QvrxMindMapWriter and QvrxMindMapReader. Colours go to the shared XML
 * helpers instead. The object holds no state, so one instance serves all callers, and
 * installStyleXmlFiler must run before the styles library can reach it.
 */
#include "formats/document/qvrx_style_xml_filer.h"

#include "formats/document/qvrx_mind_map_reader.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "formats/document/xml_element_helpers.h"

namespace quorvix {

void QvrxStyleXmlFiler::writeStyleSheet(const StyleSheet *sheet, XmlElement element) {
    QvrxMindMapWriter::writeStyleSheet(sheet, element);
}

void QvrxStyleXmlFiler::readStyleSheet(StyleSheet *sheet, XmlElement element) {
    QvrxMindMapReader::readStyleSheet(sheet, element);
}

void QvrxStyleXmlFiler::writeTextStyle(const TextStyle *style, XmlElement root, QByteArrayView tag) {
    QvrxMindMapWriter::writeTextStyle(style, root, tag);
}

void QvrxStyleXmlFiler::writeNodeStyle(const NodeStyle *style, XmlElement root, QByteArrayView tag) {
    QvrxMindMapWriter::writeNodeStyle(style, root, tag);
}

void QvrxStyleXmlFiler::writeRelationStyle(const RelationStyle *style, XmlElement root, QByteArrayView tag) {
    QvrxMindMapWriter::writeRelationStyle(style, root, tag);
}

void QvrxStyleXmlFiler::writeNodeGroupStyle(const NodeGroupStyle *style, XmlElement element) {
    QvrxMindMapWriter::writeNodeGroupStyle(style, element);
}

bool QvrxStyleXmlFiler::readTextStyle(TextStyle *style, XmlElement root, QByteArrayView tag) {
    return QvrxMindMapReader::readTextStyle(style, root, tag);
}

bool QvrxStyleXmlFiler::readNodeStyle(NodeStyle *style, XmlElement root, QByteArrayView tag) {
    return QvrxMindMapReader::readNodeStyle(style, root, tag);
}

bool QvrxStyleXmlFiler::readRelationStyle(RelationStyle *style, XmlElement root, QByteArrayView tag) {
    return QvrxMindMapReader::readRelationStyle(style, root, tag);
}

void QvrxStyleXmlFiler::readNodeGroupStyle(NodeGroupStyle *style, XmlElement element) {
    QvrxMindMapReader::readNodeGroupStyle(style, element);
}

// The helper adds the child without looking at the parent, so a null parent is caught here and
// answered with a null element.
XmlElement QvrxStyleXmlFiler::writeColor(XmlElement parent, const OptionalColor &color, QByteArrayView name) {
    return parent.isNull() ? XmlElement() : setColor(parent, color, name);
}

// Needs no such check, because getNamedColor answers a null parent or a missing child with no
// colour.
OptionalColor QvrxStyleXmlFiler::readColor(XmlElement parent, QByteArrayView name) {
    return getNamedColor(parent, name);
}

void installStyleXmlFiler() {
    // A function-local static is built on the first call and lives until the program ends, so the
    // installed pointer stays valid. A repeated call installs the same object again.
    static QvrxStyleXmlFiler filer;
    StyleXmlFiler::setInstance(&filer);
}

} // namespace quorvix
