#pragma once

#include "base/map_limits.h"
#include "formats/document/mind_map_filer_base.h"
#include "formats/document/selection_parcel.h"
#include "platform/quorvix_error.h"
#include "platform/xml_document.h"
#include "platform/xml_element.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace quorvix {

class CompositeElement;
class MindMapNode;
class MindMapRelation;
class MindMapImage;
class MindMapText;
class NodeStyle;
class TextStyle;
class ElementStyle;
class RelationStyle;
class NodeGroupStyle;
class MindMapStyleBase;
class MindMapStyle;
class StyleSheet;

// Fills a map from the map XML document: loading a file, restoring an undo snapshot (both inside
// the map's loading bracket) and pasting the map's own clipboard data into the open map.
class QvrxMindMapReader : public MindMapFilerBase {
public:
    explicit QvrxMindMapReader(MindMap *mindMap);
    ~QvrxMindMapReader();

    // ---- class operations ----
    // Loads a document; the caller brackets it with beginLoading() and loadingCompleted().
    static bool readMindMap(MindMap *mindMap, const QByteArray &data, QuorvixError *error = nullptr);
    // Restores an undo snapshot (bracketed by the caller like readMindMap()).
    static bool loadMindMap(MindMap *mindMap, const QByteArray &undoState, QuorvixError *error = nullptr);
    // Pastes the system clipboard's map data.
    static bool pasteFromClipboard(MindMap *mindMap, bool asCentralTheme, QuorvixError *error = nullptr);
    // Pastes a clipboard document given as bytes (the clipboard's map data).
    static bool pasteFromData(MindMap *mindMap, const QByteArray &data, bool asCentralTheme,
                              QuorvixError *error = nullptr);

    // ---- style elements ----
    static bool readNodeStyle(NodeStyle *style, XmlElement root, QByteArrayView styleTagName);
    static void readNodeStyleFromElement(NodeStyle *style, XmlElement element);
    static bool readTextStyle(TextStyle *style, XmlElement root, QByteArrayView styleTagName);
    static void readTextStyleAttributes(ElementStyle *style, XmlElement styleRoot);
    static bool readRelationStyle(RelationStyle *style, XmlElement root, QByteArrayView styleTagName);
    static void readRelationStyleFromElement(RelationStyle *style, XmlElement element);
    static void readNodeGroupStyle(NodeGroupStyle *style, XmlElement root);
    static void readMapStyleAttributes(XmlElement element, MindMapStyleBase *style);
    static void readMapRelationsStyle(XmlElement element, MindMapStyleBase *style);
    static void readMindMapStyle(MindMapStyle *style, XmlElement element);
    // Answers whether the sheet has levels.
    static bool readStyleSheet(StyleSheet *sheet, XmlElement element);
    // The sheet a map is to use from its "stylesheet" child (a custom sheet carried in the file,
    // registered as CustomStyleSheet::registerInlineStyleSheet() decides); null when there is none
    // or the map's sheet key decides.
    static std::shared_ptr<StyleSheet> loadCustomStyleSheet(XmlElement mindmapElement);

    // ---- reading in two steps ----
    // Parses and checks the document (root name, "mindmap") without touching the map. False for
    // no data, a document that does not parse (error filled), a wrong root or no "mindmap".
    bool parseDocument(const QByteArray &data, QuorvixError *error);
    // Takes a snapshot this program's writer made and still holds (see the serializer) as parsed and
    // checked, to be read as a stream by readParsedDocument().
    void takeOwnSnapshot(const QByteArray &snapshot);
    // Reads the parsed document into the map.
    void readParsedDocument();
    // Parses what comes before the topics of a snapshot this program's writer made (see the
    // serializer): the document's properties and the map's meta data. False when the bytes do not
    // have that form.
    bool parseMetaDataOfOwnSnapshot(const QByteArray &snapshot);
    // Reads that meta data into the map as readParsedDocument() reads it before the first topic,
    // and finishes as it does, with restoreElements putting the topics, cross links and groups in
    // place instead of reading them.
    void readParsedMetaData(const std::function<void()> &restoreElements);
    bool readMindMapFromData(const QByteArray &data, QuorvixError *error);
    // Reads a snapshot this program's writer made as readParsedDocument() reads it, a part at a time
    // (the caller brackets it with the loading protocol): readSomeInParts() until it answers true,
    // then readInPartsSucceeded() says whether the bytes were a whole map document.
    void beginReadingInParts(const QByteArray &snapshot);
    bool readSomeInParts(qsizetype bytes);
    bool readInPartsSucceeded() const { return m_partsSucceeded; }
    // Whether a document may be read as a stream (the default): its topics are read one by one as
    // the parser reaches them, without the document's tree. Off, every document is read from its
    // tree; both give the same map.
    void setStreamingAllowed(bool allowed) { m_streamingAllowed = allowed; }

    qint64 documentVersion() const { return m_documentVersion; }
    int generator() const { return m_generator; }
    const QString &generatorVersion() const { return m_generatorVersion; }
    double documentScaleFactor() const { return m_documentScaleFactor; }
    const SelectionParcel &selectionState() const { return m_selectionState; }

    void readDocumentProperties(XmlElement root);
    void readMetaData(XmlElement mindmapElement);
    void readNodes(XmlElement element);
    void readCrossLinks(XmlElement element);
    void readNodeGroups(XmlElement element);
    bool readContainedElements(XmlElement element, CompositeElement *container);
    MindMapImage *readCustomImage(XmlElement element, CompositeElement *container);
    MindMapText *readText(XmlElement element, CompositeElement *container);
    void readSelectionState(XmlElement meta);
    void restoreSelection();

private:
    // After the topics from index `first` on: the central themes, the cross links, the groups,
    // the main central theme and the selection.
    void finishReading(XmlElement mindmapElement, qsizetype first);
    enum class StreamCheck { Readable, Unreadable, NeedsTree };
    StreamCheck checkStreamedDocument(const QByteArray &data, QuorvixError *error);
    // parseDocument() of the bytes as they are.
    bool parseDocumentData(const QByteArray &data, QuorvixError *error);
    void readStreamedDocument();
    struct StreamedTopics;
    void startStreamedTopics(StreamedTopics &read, const XmlElement &mindmapElement);
    // Reads a topic of the first "topics" of the first "mindmap" once its end tag is parsed (then
    // afterTopic, when given, with it); answers whether the element may be freed.
    bool readStreamedElement(StreamedTopics &read, XmlElement element, int depth,
                             const std::function<void(const MindMapNode *)> &afterTopic);
    void finishStreamedTopics(StreamedTopics &read, const XmlDocument &document);
    void readNode(XmlElement topic);
    void readCustomRelationPath(MindMapRelation *relation, XmlElement relationElement);
    void readMapStyle(XmlElement meta, XmlElement mindmapElement);
    void takeGuid(MindMapElement *element, const XmlElement &source);
    bool internalPasteFromData(const QByteArray &data, bool asCentralTheme, QuorvixError *error);
    bool internalPasteNodes(XmlElement selection, bool asCentralTheme, QuorvixError *error);
    bool internalPasteTexts(XmlElement selection);
    bool internalPasteImages(XmlElement selection, QuorvixError *error);
    void mergeReferencedImagesFromClipboard();

    XmlDocument m_document;
    XmlElement m_mindmapElement;
    QByteArray m_streamedData;          // a checked document to be read as a stream
    bool m_streamedDataChecked = false; // by the scan of checkStreamedDocument()
    bool m_streamingAllowed = true;
    QSet<QString> m_referencedImages;
    QSet<QString> m_takenGuids; // the element GUIDs this document has given so far
    SelectionParcel m_selectionState;
    qint64 m_mainCentralThemeId = -1;
    qint64 m_documentVersion = -1;
    int m_generator = 0;
    QString m_generatorVersion;
    double m_documentScaleFactor = 1.0;
    bool m_isPasting = false;
    std::unique_ptr<StreamedTopics> m_partsRead;
    std::unique_ptr<XmlStreamedParser> m_partsParser;
    bool m_partsSucceeded = false;
};

} // namespace quorvix
