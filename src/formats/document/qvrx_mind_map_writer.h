#pragma once

#include "model/mind_map_serializer.h"

#include "formats/document/mind_map_filer_base.h"
#include "platform/atomic_file.h"
#include "platform/quorvix_error.h"
#include "platform/xml_document.h"
#include "platform/xml_element.h"
#include "platform/xml_output_document.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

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
class QvrxMindMapWriter;

// The undo snapshot of a map written in parts, the bytes exactly those of captureUndoState(): the
// document is built a few topics at a time on the map's thread (which must not change the map
// meanwhile), then written out. The scroll state and the selection are spliced in as they are
// when the snapshot is handed out.
class QvrxUndoStateCapture : public UndoStateCapture {
public:
    explicit QvrxUndoStateCapture(MindMap *map);
    // The snapshot the map has just been read from, whole (the map's document as it now stands,
    // for the writer writes again what its reader read); null when the bytes hold no view state
    // to splice. `putBack`: the snapshot's elements were put back, their topics numbered in
    // document order (MindMapNode::temporaryId) and listed so by the map.
    static std::unique_ptr<QvrxUndoStateCapture> ofMapReadFrom(MindMap *map, const QByteArray &snapshot,
                                                               bool putBack = false);
    ~QvrxUndoStateCapture() override;
    bool captureSome(qsizetype topics) override;
    QByteArray snapshot() override;
    QByteArray stepSnapshot() override;
    QByteArray capturedBytes() const override { return m_document ? QByteArray() : m_bytes; }

private:
    QvrxUndoStateCapture(MindMap *map, const QByteArray &snapshot);
    // Writes what is left and splices the view state as it is now into the bytes.
    void completeBytes();
    QByteArray viewStateBytes();

    // The topics stay alive while the capture holds pointers to them.
    QList<std::shared_ptr<MindMapNode>> m_pinned;
    std::unique_ptr<QvrxMindMapWriter> m_writer;
    std::unique_ptr<XmlOutputDocument> m_document;
    std::unique_ptr<XmlOutputElement> m_mindmap;
    std::unique_ptr<XmlOutputElement> m_topics;
    qsizetype m_next = 0;
    QByteArray m_bytes;
    // Where the scroll state and the selection stand in m_bytes.
    qsizetype m_viewStart = -1;
    qsizetype m_viewEnd = -1;
    bool m_handedOut = false;
    bool m_readFrom = false; // bytes the map was read from: its topics are numbered at each hand-out
    bool m_putBack = false;  // ... unless they carry their numbers, see ofMapReadFrom()
};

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
    // The same bytes handed to the sink in pieces as they are written (a save
    // streams them into its file); false when the sink refused a piece. A map of
    // kBuiltByTwoTopics topics or more is built by several threads: kLaterBuilders
    // kept threads build and write runs of the later topics while the caller does
    // the rest, and the caller then builds every run no thread has taken yet (all
    // only read the map, which must not change meanwhile); the
    // sink is only called on the caller's thread, in the order of the bytes. The
    // in-memory document of such a map is built the same way.
    static bool writeMindMap(MindMap *mindMap, const XmlOutputDocument::ChunkSink &sink);
    static constexpr qsizetype kBuiltByTwoTopics = 2000;
    static constexpr int kLaterBuilders = 2;
    // Saves the map document into the file at the path in one step (an
    // AtomicFile: flushed to the disk, then renamed over the old file), the bytes
    // streamed into the file as they are written; each piece also goes to the
    // observer when there is one (a checksum). On failure the old file is whole
    // and *reason holds the system's reason; on success *written has the new
    // file's stamp. A scratch copy that no later run reads may skip the flush
    // to the disk (flushedToDisk false); it is still replaced in one step.
    static bool writeMindMapToFile(MindMap *mindMap, const QString &path, QString *reason = nullptr,
                                   FileStamp *written = nullptr,
                                   const XmlOutputDocument::ChunkSink &observer = {},
                                   bool flushedToDisk = true);
    // Exactly the bytes of writeMindMap().
    static QByteArray captureUndoState(MindMap *mindMap);
    static QByteArray getEmptyMindMapData(const QString &guid, const QString &defaultTheme);
    static XmlDocument createQvrxDocument();
    // The same document start, for writing only.
    static XmlOutputDocument createQvrxOutputDocument();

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
    // Each writes onto an XmlElement or an XmlOutputElement.
    template <typename Element>
    static void writeNodeStyle(const NodeStyle *style, Element root, QByteArrayView styleTagName);
    template <typename Element> static void writeNodeStyleToElement(const NodeStyle *style, Element element);
    template <typename Element>
    static void writeTextStyle(const TextStyle *style, Element root, QByteArrayView styleTagName);
    template <typename Element>
    static void writeTextStyleAttributes(const ElementStyle *style, Element styleRoot);
    template <typename Element>
    static void writeRelationStyle(const RelationStyle *style, Element root, QByteArrayView styleTagName);
    template <typename Element>
    static void writeRelationStyleToElement(const RelationStyle *style, Element element);
    template <typename Element> static void writeNodeGroupStyle(const NodeGroupStyle *style, Element root);
    template <typename Element>
    static void writeMapStyleAttributes(Element element, const MindMapStyleBase *style);
    template <typename Element> static void writeMindMapStyle(const MindMapStyle *style, Element element);
    template <typename Element> static void writeStyleSheet(const StyleSheet *sheet, Element element);

    // ---- instance operations ----
    QByteArray writeMindMap();
    // The whole map document, ready to be written.
    XmlOutputDocument buildMindMapDocument();
    // The topic's id in this document; -1 for null or a topic not being written.
    qint64 indexOfNode(const MindMapNode *node) const;

private:
    // The document with only the first topicCount topics; *topics (when asked
    // for) is its topics element. The topics must have been collected. Whether the topics hold
    // pictures is asked of topicsHoldImages when given, after the topics are built (no answer:
    // the metadata finds out).
    XmlOutputDocument buildDocument(qsizetype topicCount, XmlOutputElement *topics,
                                    const std::function<std::optional<bool>()> &topicsHoldImages = {});
    // The streamed write of a large map, built by the caller and the later builders.
    bool writeBuiltByTwo(const XmlOutputDocument::ChunkSink &sink);
    void buildNodeIndexMap();
    void collectHierarchicallyOrderedNodes();
    // Appends the topic and its branch to the topics being written, in document order.
    void collectBranch(MindMapNode *root);
    // The id of the parent of the topic written with this id.
    qint64 parentIndexOf(MindMapNode *node, qint64 id) const;
    // Fills the "meta" element; whether the map's topics hold pictures is found unless given.
    void writeMetaData(XmlOutputElement meta, std::optional<bool> topicsHoldImages = std::nullopt);
    // The elements of the metadata that change without a change of the map: its scroll state and
    // its selection.
    void writeViewState(XmlOutputElement meta);
    void writeSelectedElement(XmlOutputElement meta);
    void writeMapStyle(XmlOutputElement meta);
    // The "topics" element with the first `count` topics (all when negative).
    XmlOutputElement writeNodes(XmlOutputElement parent, qsizetype count = -1);
    void writeNode(XmlOutputElement topics, MindMapNode *node, qint64 id);
    // The collected topics from `from` up to `to`, each asked for a few topics ahead.
    void writeNodeRange(XmlOutputElement topics, qsizetype from, qsizetype to);
    void writeParentRelation(XmlOutputElement topicElement, MindMapRelation *relation);
    void writeCrossLinks(XmlOutputElement parent);
    void writeRelationCustomPath(MindMapRelation *relation, XmlOutputElement relationElement);
    void writeCustomImage(XmlOutputElement parent, MindMapImage *image);
    void writeText(XmlOutputElement parent, MindMapText *text);
    void writeContainedElements(XmlOutputElement element, CompositeElement *container);
    void writeNodeGroups(XmlOutputElement parent);
    // A "stylesheet" element with the map's sheet when it is a custom one, so that the map keeps its
    // look where that sheet is not installed.
    void writeCustomStyleSheet(XmlOutputElement mindmapElement);
    bool isGroupStored(const NodeGroup *group) const;

    friend class QvrxUndoStateCapture;

    QList<MindMapNode *> m_nodes;
    bool m_copying = false;
    QHash<const MindMapNode *, qint64> m_nodeIndexMap;
    // Whether indexOfNode() scans m_nodes, there being few look-ups to make, instead of the table.
    bool m_nodeIndexScanned = false;
    // Whether indexOfNode() answers the number a topic carries (MindMapNode::temporaryId, when it
    // is the topic's index in the map's list), the topics not being collected; m_numberMissed
    // tells of a topic it did not find so.
    bool m_numbersCarried = false;
    mutable bool m_numberMissed = false;
    // Branches collected whose first topic has a parent, looked up when it is written.
    qsizetype m_parentsLookedUp = 0;
    // By topic id: the parent's id as the walk found it, or kParentLookedUp for the first topic
    // of a branch, whose parent is looked up.
    std::vector<qint64> m_parentIndexes;
    static constexpr qint64 kParentLookedUp = -2;
};

} // namespace quorvix
