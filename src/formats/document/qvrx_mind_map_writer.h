#pragma once

#include "model/mind_map_serializer.h"

#include "formats/document/mind_map_filer_base.h"
#include "platform/quorvix_error.h"
#include "platform/xml_document.h"
#include "platform/xml_element.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace quorvix {

class CompositeElement;
class MindMapNode;
class MindMapRelation;
class MindMapImage;
class MindMapText;
class NodeGroup;
class NodeStyle;
class TextStyle;
class ElementStyle;
class ITextStyle;
class RelationStyle;
class NodeGroupStyle;
class MindMapStyleBase;
class MindMapStyle;
class StyleSheet;

// The root element of the map XML document and the document version this program writes.
inline const QByteArray cQuorvixRootTagName = QByteArrayLiteral("quorvix-mindmaps");
inline constexpr int lastQvrxDocumentVersion = 3;

// Turns a map into the map XML document: for saving, for the whole-map undo snapshot, for the
// clipboard and as the seed of a new empty map. Writing never fails.
class QvrxMindMapWriter : public MindMapFilerBase {
public:
    explicit QvrxMindMapWriter(MindMap *mindMap);

    // ---- class operations ----
    static QByteArray writeMindMap(MindMap *mindMap, QuorvixError *error = nullptr);
    // Exactly the bytes of writeMindMap().
    static QByteArray captureUndoState(MindMap *mindMap);
    static QByteArray getEmptyMindMapData(const QString &guid, const QString &defaultTheme);
    static XmlDocument createQvrxDocument();

    // The clipboard document of the map's selection, its plain text and the pictures it uses.
    struct ClipboardContent {
        QByteArray data;
        QString plainText;
        QSet<QString> imageKeys;
    };
    static ClipboardContent selectionClipboardContent(MindMap *mindMap);
    // Puts the selection on the system clipboard and its pictures into the clipboard image store.
    static void copySelectionToClipboard(MindMap *mindMap);

    // ---- style elements; only customised properties are written ----
    static void writeNodeStyle(const NodeStyle *style, XmlElement root, QByteArrayView styleTagName);
    static void writeNodeStyleToElement(const NodeStyle *style, XmlElement element);
    static void writeTextStyle(const TextStyle *style, XmlElement root, QByteArrayView styleTagName);
    static void writeTextStyleAttributes(const ElementStyle *style, XmlElement styleRoot);
    static void writeRelationStyle(const RelationStyle *style, XmlElement root, QByteArrayView styleTagName);
    static void writeRelationStyleToElement(const RelationStyle *style, XmlElement element);
    static void writeNodeGroupStyle(const NodeGroupStyle *style, XmlElement root);
    static void writeMapStyleAttributes(XmlElement element, const MindMapStyleBase *style);
    static void writeMindMapStyle(const MindMapStyle *style, XmlElement element);
    static void writeStyleSheet(const StyleSheet *sheet, XmlElement element);

    // ---- instance operations ----
    QByteArray writeMindMap();
    // The topic's id in this document; -1 for null or a topic not being written.
    qint64 indexOfNode(const MindMapNode *node) const;

private:
    void buildNodeIndexMap();
    void collectHierarchicallyOrderedNodes();
    void writeMetaData(XmlElement mindmapElement);
    void writeSelectedElement(XmlElement meta);
    void writeMapStyle(XmlElement meta);
    void writeNodes(XmlElement parent);
    void writeNode(XmlElement topics, MindMapNode *node, qint64 id);
    void writeParentRelation(XmlElement topicElement, MindMapRelation *relation);
    void writeCrossLinks(XmlElement parent);
    void writeRelationCustomPath(MindMapRelation *relation, XmlElement relationElement);
    void writeCustomImage(XmlElement parent, MindMapImage *image);
    void writeText(XmlElement parent, MindMapText *text);
    void writeContainedElements(XmlElement element, CompositeElement *container);
    void writeNodeGroups(XmlElement parent);
    // A "stylesheet" element with the map's sheet when it is a custom one, so that the map keeps its
    // look where that sheet is not installed.
    void writeCustomStyleSheet(XmlElement mindmapElement);
    bool isGroupStored(const NodeGroup *group) const;

    QList<MindMapNode *> m_nodes;
    bool m_copying = false;
    QHash<const MindMapNode *, qint64> m_nodeIndexMap;
};

} // namespace quorvix
