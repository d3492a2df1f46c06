/*
 * Reads a map document, or a parcel of pasted elements, from XML into a MindMap. Loading runs in
 * two stages: parseDocument checks the data and keeps either a parsed tree or the raw bytes, then
 * readParsedDocument fills the map from whichever was kept. The streamed and tree routes share
 * readNode and finishReading, so a topic is built the same way on both. Order matters throughout:
 * document properties set the scale factor and generator, meta data comes next, then topics, and
 * links, groups, the main central theme and the selection come last because they look topics up.
 * Pasting uses the same element readers with m_isPasting set, which changes how GUIDs, levels,
 * images and cross links are treated.
 */
#include "formats/document/qvrx_mind_map_reader.h"

#include "base/data_helpers.h"
#include "base/text_size_calculator.h"
#include "base/value_set_strings.h"
#include "formats/document/document_order_ids.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "formats/document/xml_element_helpers.h"
#include "model/cross_link.h"
#include "model/custom_image_store.h"
#include "model/diagram_link.h"
#include "model/map_layout_services.h"
#include "model/mind_map.h"
#include "model/mind_map_image.h"
#include "model/mind_map_relation.h"
#include "model/mind_map_text.h"
#include "model/node_group.h"
#include "model/node_hull_style.h"
#include "model/node_icon.h"
#include "model/node_layout_params.h"
#include "model/node_text_measurer.h"
#include "model/style_sheet_application.h"
#include "platform/pasteboard.h"
#include "platform/string_table.h"
#include "styles/custom_style_sheet.h"
#include "styles/mind_map_style.h"
#include "styles/node_style.h"
#include "styles/relation_style.h"
#include "styles/style_manager.h"
#include "styles/style_sheet.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace quorvix {

namespace {

// Reads each pasted element and selects those read, together; false when none was.
template <class Elements, class Read> bool selectPasted(MindMap *map, Elements elements, Read read) {
    // True until one element has been read, so that element is selected with false and the later
    // ones with true, which adds them to the selection. Elements that could not be read do not use
    // up the first place.
    bool first = true;
    for (XmlElement element : elements) {
        MindMapElement *pasted = read(element);
        if (!pasted)
            continue;
        map->selectElement(pasted, !first);
        first = false;
    }
    return !first;
}

// A document at least this large (a map of some 2,000 topics) has its topics' texts measured while
// it is read.
constexpr qsizetype kMeasuredAheadBytes = 256 * 1024;

// std::clamp hands a NaN back unchanged, because its comparisons with the bounds are false. Values
// that are to be clamped therefore pass through here first.
double finiteOr(double value, double fallback) {
    return std::isfinite(value) ? value : fallback;
}

// A missing "source" element and an unknown type word both give nullopt, and the callers then
// leave the image's source as it is.
std::optional<ImageSource> readImageSource(const XmlElement &parent) {
    const XmlElement element = firstElementForName(parent, "source");
    if (element.isNull())
        return std::nullopt;
    ImageSourceType type = ImageSourceType::Cache;
    if (!stringToImageSourceType(attributeAsString(element, "type"), &type))
        return std::nullopt;
    ImageSource source(type, attributeAsString(element, "source"));
    source.setScribbleId(attributeAsString(element, "scribble"));
    return source;
}

// The caption is the same for all errors of the reader; the code and the reason looked up in the
// string table tell them apart.
QuorvixError readerError(int code, const QString &reasonKey) {
    return localizedError(code, "error_caption", QString(), localizedString(reasonKey));
}

// The ids and parent ids of the topics of a "topics" element, in document order.
struct TopicLinks {
    QList<qint64> ids;
    // Runs parallel to ids: the entry at an index belongs to the topic at that same index.
    QList<qint64> parentIds;
    DocumentOrderIds order;
    void add(const XmlElement &topic) {
        // A missing attribute counts as -1, which stands for no id or no parent, as negative ids
        // are never found in the lookup.
        add(attributeAsInteger(topic, "id", -1), attributeAsInteger(topic, "parent", -1));
    }
    void add(qint64 id, qint64 parentId) {
        ids.append(id);
        parentIds.append(parentId);
        order.add(id);
    }
};

// The level of the deepest topic the "topics" element describes, found the way
// the loader links them: by the first topic of each id, parent cycles cut.
// One pass with remembered levels, without recursion.
int deepestTopicLevel(const TopicLinks &links) {
    const QList<qint64> &parentIds = links.parentIds;
    const bool numberedInOrder = links.order.inOrder();
    // Filled only when the ids are not numbered in document order; otherwise the index follows
    // from the id itself and the table would be wasted work for a large map.
    QHash<qint64, qsizetype> indexOfId;
    if (!numberedInOrder) {
        indexOfId.reserve(links.ids.size());
        for (qsizetype i = 0; i < links.ids.size(); ++i) {
            const qint64 id = links.ids.at(i);
            // The first topic with an id wins and later ones with the same id are not entered.
            // They still get a level of their own below, but no child is counted under them.
            if (id >= 0 && !indexOfId.contains(id))
                indexOfId.insert(id, i);
        }
    }
    // The index of the first topic with the id; -1 for none.
    auto indexOf = [&](qint64 id) -> qsizetype {
        if (numberedInOrder)
            return links.order.indexOf(id);
        const auto found = id >= 0 ? indexOfId.constFind(id) : indexOfId.cend();
        return found == indexOfId.cend() ? -1 : found.value();
    };
    // kVisiting marks the topics on the path being walked up. Meeting such a mark again means that
    // the parents form a cycle.
    constexpr int kUnknown = -1, kVisiting = -2;
    std::vector<int> level(size_t(parentIds.size()), kUnknown);
    int deepest = 0;
    std::vector<qsizetype> path;
    // Walks from each topic up to a root or to a topic whose level is known, then hands out levels
    // on the way back, so a topic is walked over once. With the parents -1, 0, 1 the three topics
    // get the levels 0, 1 and 2, and the result is 2.
    for (qsizetype start = 0; start < parentIds.size(); ++start) {
        qsizetype i = start;
        path.clear();
        int base = 0;
        while (level[size_t(i)] == kUnknown) {
            level[size_t(i)] = kVisiting;
            path.push_back(i);
            const qsizetype parent = indexOf(parentIds.at(i));
            if (parent < 0 || parent == i) {
                base = -1; // a root: level 0 once the path is unwound
                break;
            }
            i = parent;
        }
        // Still 0 means the walk ended at a topic already marked rather than at a root. In a cycle
        // of two topics, 0 under 1 and 1 under 0, the walk from 0 has the path 0, 1 and meets 0
        // again; base becomes -1, topic 1 gets level 0 and topic 0 gets level 1.
        if (base == 0)
            base = level[size_t(i)] == kVisiting ? -1 : level[size_t(i)]; // a cycle is cut there
        // Goes backwards, since the last topic of the path is the one nearest the root. With an
        // empty path base is the known level of the starting topic, which leaves deepest correct
        // as well.
        for (auto it = path.rbegin(); it != path.rend(); ++it)
            level[size_t(*it)] = ++base;
        deepest = std::max(deepest, base);
    }
    return deepest;
}

int deepestTopicLevel(const XmlElement &topics) {
    TopicLinks links;
    for (const XmlElement topic : topics.children("topic"))
        links.add(topic);
    return deepestTopicLevel(links);
}

// A GUID that names another map (a link target) is taken only in the map GUID alphabet.
QString checkedGuid(const QString &guid) {
    // An empty result means different things to the callers: for a map reference the link is not
    // made, while for the element within the target map the link is still made, without an
    // element.
    return isValidGuidString(guid) ? guid : QString();
}

} // namespace

QvrxMindMapReader::QvrxMindMapReader(MindMap *mindMap) : MindMapFilerBase(mindMap) {}

// ---- class operations ---------------------------------------------------------

bool QvrxMindMapReader::readMindMap(MindMap *mindMap, const QByteArray &data, QuorvixError *error) {
    if (!mindMap)
        return false;
    QvrxMindMapReader reader(mindMap);
    return reader.readMindMapFromData(data, error);
}

// The undo state is a document in the same format, so it takes the full path with all its checks.
bool QvrxMindMapReader::loadMindMap(MindMap *mindMap, const QByteArray &undoState, QuorvixError *error) {
    return readMindMap(mindMap, undoState, error);
}

bool QvrxMindMapReader::pasteFromClipboard(MindMap *mindMap, bool asCentralTheme, QuorvixError *error) {
    // Data from the clipboard may come from any program: the pasteboard refuses oversized data and
    // the paste takes fresh GUIDs, drops parent cycles and checks every name it turns into a path.
    const QByteArray data = Pasteboard::generalPasteboard().dataForType(MindMapPasteboardType);
    if (data.isEmpty()) {
        setError(error, readerError(PasteNoParcelError, QStringLiteral("db_unspecified_error")));
        return false;
    }
    return pasteFromData(mindMap, data, asCentralTheme, error);
}

bool QvrxMindMapReader::pasteFromData(MindMap *mindMap, const QByteArray &data, bool asCentralTheme,
                                      QuorvixError *error) {
    // Without a map the result is false and error stays untouched.
    if (!mindMap)
        return false;
    if (data.isEmpty()) {
        setError(error, readerError(PasteNoParcelError, QStringLiteral("db_unspecified_error")));
        return false;
    }
    QvrxMindMapReader reader(mindMap);
    mindMap->beginUpdate();
    // The state found here is put back afterwards, on failure too, so a paste leaves the map in
    // the loading state it came in. The result is held in ok so that endUpdate runs on both
    // outcomes and stays paired with beginUpdate.
    const MindMapLoadingState before = mindMap->loadingState();
    mindMap->setLoadingState(MindMapLoadingState::Pasting);
    const bool ok = reader.internalPasteFromData(data, asCentralTheme, error);
    mindMap->setLoadingState(before);
    mindMap->endUpdate();
    return ok;
}

// ---- loading ------------------------------------------------------------------

bool QvrxMindMapReader::parseDocument(const QByteArray &data, QuorvixError *error) {
    // Keeps the error of the first attempt. If the cleaned data cannot be read either, this is the
    // one reported, because it describes the document as it came.
    QuorvixError failure;
    if (parseDocumentData(data, &failure))
        return true;
    // Another program may have put characters XML cannot carry into a text (a control character,
    // half of a surrogate pair), which makes the whole document unreadable: it is read again
    // without them, so that the map opens with the rest of its texts as they were.
    const QByteArray cleaned = withoutCharactersXmlCannotCarry(data);
    if (cleaned.isNull() || !parseDocumentData(cleaned, nullptr)) {
        setError(error, failure);
        return false;
    }
    return true;
}

// On success exactly one source is left for readParsedDocument: m_streamedData when the document
// can be streamed, or m_document together with m_mindmapElement when it needs a tree. The map's
// topics are not touched here.
bool QvrxMindMapReader::parseDocumentData(const QByteArray &data, QuorvixError *error) {
    const QuorvixError notAMap =
        readerError(MapDocumentUnreadableError, QStringLiteral("db_unspecified_error"));
    if (data.isEmpty()) {
        setError(error, notAMap);
        return false;
    }
    // Clears what an earlier call left, as parseDocument may come here twice and
    // readParsedDocument picks its route by which member is set.
    m_document = XmlDocument();
    m_mindmapElement = XmlElement();
    m_streamedData = QByteArray();
    m_streamedDataChecked = false;
    if (m_streamingAllowed) {
        switch (checkStreamedDocument(data, error)) {
        case StreamCheck::Readable:
            m_streamedData = data;
            m_streamedDataChecked = true;
            return true;
        case StreamCheck::Unreadable:
            return false;
        // Not an error: the scan met something that the streamed route would read differently, so
        // the tree is built below and the checks are made again on it.
        case StreamCheck::NeedsTree:
            break;
        }
    }
    XmlParseOptions options;
    options.dropBlankText = true;
    options.longValues = true; // a topic may hold a whole file as its text or note
    QuorvixError parseError;
    XmlDocument doc = XmlDocument::fromData(data, &parseError, options);
    if (doc.isNull()) {
        setError(error, parseError.isNull() ? notAMap : parseError);
        return false;
    }
    const XmlElement root = doc.rootElement();
    if (root.isNull() || !root.hasName(cQuorvixRootTagName)) {
        setError(error, notAMap);
        return false;
    }
    readDocumentProperties(root);
    const XmlElement mindmap = firstElementForName(root, "mindmap");
    if (mindmap.isNull()) {
        setError(error, notAMap);
        return false;
    }
    // Checked before the members are set, so a document that is too deep leaves nothing to read. A
    // map whose deepest topic is exactly at kMaximumTopicDepth still passes.
    if (deepestTopicLevel(firstElementForName(mindmap, "topics")) > kMaximumTopicDepth) {
        setError(error, readerError(MapTooDeeplyNestedError, QStringLiteral("map_error_too_deeply_nested")));
        return false;
    }
    // The element is a handle to a node inside the tree, so the document has to be kept for as
    // long as the element is used.
    m_document = std::move(doc);
    m_mindmapElement = mindmap;
    return true;
}

QvrxMindMapReader::StreamCheck QvrxMindMapReader::checkStreamedDocument(const QByteArray &data,
                                                                        QuorvixError *error) {
    // One pass over the whole document without a tree, keeping nothing but the topics' ids and
    // parents; it finds every fault the tree would (the parser's, the root, "mindmap", the nesting of
    // topics), in the same order, before the map is touched.
    bool rootIsMap = false;
    // The first "mindmap" is the one that counts, as firstElementForName finds it in the tree. The
    // next element beside it ends it for good, so a second "mindmap" is passed over.
    enum { BeforeMindmap, InMindmap, AfterMindmap } mindmap = BeforeMindmap;
    bool topicsSeen = false, inFirstTopics = false, metaSeen = false, sheetSeen = false;
    // Read from the tree: meta data or a style sheet after the topics (they are read before them),
    // and values that refer to entities the document declares (the tree leaves the references out).
    bool needsTree = false;
    TopicLinks links;
    // Attributes are read through this helper because an ampersand left in the raw bytes is a
    // reference the scan has not resolved. It sets needsTree but lets the scan go on, so a fault
    // further down is still reported.
    auto value = [&needsTree](const XmlStartTag &tag, QByteArrayView name) -> std::optional<QByteArrayView> {
        const std::optional<QByteArrayView> bytes = tag.attribute(name);
        if (bytes && bytes->contains('&'))
            needsTree = true;
        return bytes;
    };
    // A missing attribute and one that does not begin with a number both give -1, the default the
    // tree route passes for ids and parents.
    auto integer = [&value](const XmlStartTag &tag, QByteArrayView name) -> qint64 {
        const std::optional<QByteArrayView> bytes = value(tag, name);
        return bytes ? leadingInteger(*bytes).value_or(-1) : -1;
    };
    auto text = [&value](const XmlStartTag &tag, QByteArrayView name) {
        const std::optional<QByteArrayView> bytes = value(tag, name);
        return bytes ? QString::fromUtf8(*bytes) : QString();
    };
    XmlParseOptions options;
    options.dropBlankText = true;
    options.longValues = true;
    QuorvixError parseError;
    const bool parsed = XmlDocument::scan(
        data,
        [&](const XmlStartTag &tag) {
            // The depth alone places a tag: 0 is the root, 1 "mindmap", 2 its sections and 3 the
            // topics. Deeper tags play no part in this check, though the parser still goes over
            // them.
            switch (tag.depth()) {
            case 0:
                rootIsMap = tag.hasName(cQuorvixRootTagName);
                if (rootIsMap) {
                    // These are the same four values readDocumentProperties sets. They are taken
                    // here because this route has no root element to ask until the second pass.
                    m_generator = stringToQvrxGeneratorType(text(tag, "generator"));
                    m_generatorVersion = text(tag, "gen-version");
                    m_documentVersion = integer(tag, "doc-version");
                    m_documentScaleFactor = qvrxGeneratorScaleFactor(m_generator);
                }
                break;
            case 1:
                if (mindmap == BeforeMindmap && tag.hasName("mindmap"))
                    mindmap = InMindmap;
                else if (mindmap == InMindmap)
                    mindmap = AfterMindmap;
                break;
            case 2:
                // Each new section ends the previous one, so the topics of a second "topics"
                // element are not counted towards the depth; they will not be loaded either.
                inFirstTopics = false;
                if (mindmap != InMindmap)
                    break;
                if (tag.hasName("topics") && !topicsSeen) {
                    topicsSeen = inFirstTopics = true;
                } else if (tag.hasName("meta")) {
                    // Only the first "meta" matters, since that is the one read. The order topics,
                    // meta needs the tree; meta, topics, meta does not, because the first one is
                    // already there when the topics arrive.
                    needsTree = needsTree || (!metaSeen && topicsSeen);
                    metaSeen = true;
                } else if (tag.hasName("stylesheet")) {
                    needsTree = needsTree || (!sheetSeen && topicsSeen);
                    sheetSeen = true;
                }
                break;
            case 3:
                if (inFirstTopics && tag.hasName("topic")) {
                    links.add(integer(tag, "id"), integer(tag, "parent"));
                }
                break;
            default:
                break;
            }
        },
        &parseError, options);
    const QuorvixError notAMap =
        readerError(MapDocumentUnreadableError, QStringLiteral("db_unspecified_error"));
    if (!parsed) {
        setError(error, parseError.isNull() ? notAMap : parseError);
        return StreamCheck::Unreadable;
    }
    // Comes before the checks of the root and the nesting, which the tree route makes itself, but
    // after the parser's verdict, as a document that cannot be parsed has no tree either.
    if (needsTree)
        return StreamCheck::NeedsTree;
    if (!rootIsMap || mindmap == BeforeMindmap) {
        setError(error, notAMap);
        return StreamCheck::Unreadable;
    }
    if (deepestTopicLevel(links) > kMaximumTopicDepth) {
        setError(error, readerError(MapTooDeeplyNestedError, QStringLiteral("map_error_too_deeply_nested")));
        return StreamCheck::Unreadable;
    }
    return StreamCheck::Readable;
}

// Prepares the streamed route without the check pass. Marking the data as unchecked keeps the
// attributesCounted option off, and the document properties are read when the first topic arrives.
void QvrxMindMapReader::takeOwnSnapshot(const QByteArray &snapshot) {
    m_document = XmlDocument();
    m_mindmapElement = XmlElement();
    m_streamedData = snapshot;
    m_streamedDataChecked = false;
}

// Where a streamed reading of the topics stands.
struct QvrxMindMapReader::StreamedTopics {
    // The number of topics in the map before this reading. Those from this index on belong to it
    // and are the ones linked and finished at the end.
    qsizetype first = 0;
    bool topicsStarted = false;
    // The "topics" element asked about last, with the answer in lastTopicsIsFirst. The topics of a
    // map share one parent, so the search through the siblings runs once instead of once for each
    // topic.
    _xmlNode *lastTopics = nullptr;
    bool lastTopicsIsFirst = false;
};

// Defined here, after StreamedTopics is complete, because destroying the unique pointer
// m_partsRead needs the whole type.
QvrxMindMapReader::~QvrxMindMapReader() = default;

// Runs once in a streamed reading: just before the first topic, or from finishStreamedTopics when
// the document has no topics. The properties go first, since the meta data uses the generator and
// the topics use the scale factor.
void QvrxMindMapReader::startStreamedTopics(StreamedTopics &read, const XmlElement &mindmapElement) {
    // The root's properties as the check pass found them (an own snapshot has had none).
    if (const XmlElement root = mindmapElement.parentElement(); !root.isNull())
        readDocumentProperties(root);
    mindMap()->documentInformation().setLoadedVersion(m_documentVersion);
    readMetaData(mindmapElement);
    // Has to come before the first topic gets its id from the file, or that id would be reset
    // along with those of the topics already in the map.
    resetIdsForExistingNodes();
    read.topicsStarted = true;
}

// Called when an element is complete. True lets the parser drop the element, false keeps it in the
// tree for later. Topics are turned into nodes and dropped here, which keeps memory small, while
// meta data, style sheet, relations and groups are kept.
bool QvrxMindMapReader::readStreamedElement(StreamedTopics &read, XmlElement element, int depth,
                                            const std::function<void(const MindMapNode *)> &afterTopic) {
    auto isFirstTopics = [&read](const XmlElement &topics) {
        if (topics.node() == read.lastTopics)
            return read.lastTopicsIsFirst;
        read.lastTopics = topics.node();
        const XmlElement mindmapElement = topics.parentElement();
        const XmlElement root = mindmapElement.parentElement();
        // Both tests are needed: a "topics" element may be the first in its own "mindmap" and yet
        // lie in a second "mindmap". The first one stays in the tree, emptied of its topics, so
        // that later ones can be compared with it.
        read.lastTopicsIsFirst = firstElementForName(root, "mindmap") == mindmapElement &&
                                 firstElementForName(mindmapElement, "topics") == topics;
        return read.lastTopicsIsFirst;
    };
    if (depth == 3) {
        const XmlElement parent = element.parentElement();
        if (!parent.hasName("topics") || !isFirstTopics(parent))
            return false;
        if (element.hasName("topic")) {
            if (!read.topicsStarted)
                startStreamedTopics(read, element.parentElement().parentElement());
            readNode(element);
            // The topic just read is the last in the list, because nodes are appended. Its text
            // and style are set by now, but it has no parent yet, only the parent's id.
            if (afterTopic)
                afterTopic(mindMap()->nodes().last().get());
        }
        // Other elements directly inside the first "topics" are dropped as well, since nothing
        // reads them.
        return true;
    }
    // What the reader never looks at is not kept either.
    if (depth == 2)
        return element.hasName("topics") && !isFirstTopics(element);
    // Parts inside a topic have to stay until the topic's own end tag, as readNode looks at them
    // then. The root and "mindmap" stay to the end for finishStreamedTopics.
    return false;
}

// Needs the whole document, because relations and groups may follow the topics. Linking waits
// until now since a topic may come before its parent in the file. Without topics there is nothing
// to link, but the meta data still has to be read.
void QvrxMindMapReader::finishStreamedTopics(StreamedTopics &read, const XmlDocument &document) {
    const XmlElement mindmapElement = firstElementForName(document.rootElement(), "mindmap");
    if (read.topicsStarted)
        linkLoadedNodesToParents(read.first);
    else
        startStreamedTopics(read, mindmapElement);
    finishReading(mindmapElement, read.first);
}

void QvrxMindMapReader::readStreamedDocument() {
    MindMap *map = mindMap();
    // Each topic of the first "topics" of the first "mindmap" is read as soon as its end tag is, and
    // freed; the map's meta data, which comes before the topics, is read just before the first one.
    StreamedTopics read;
    read.first = map->nodes().size();
    // The topics' texts of a large map are measured on another thread while the rest is read, each
    // in the font of its level in the style sheet (as the validation after the reading sets it),
    // unless the topic's style has a font of its own; the validation then finds most sizes ready.
    // Not when the text measurer already remembers as many sizes as the map has topics (the map
    // read again: most of its texts are remembered).
    std::optional<TextSizeCalculator::MeasuringAhead> measuring;
    // The levels by topic id: in a list while the ids are numbered in document order, as this
    // program writes them, in the table once they are not.
    DocumentOrderIds order;
    std::vector<qint8> levelsInOrder;
    QHash<qint64, int> levels;
    QFont levelFonts[3];
    // A rough guess of one topic for every 128 bytes: a document of 262144 bytes, the least that
    // is measured ahead, gives 2048. It sizes the reserves and decides whether measuring is worth
    // starting, so it need not be exact.
    const qsizetype expectedTopics = m_streamedData.size() / 128;
    if (m_streamedData.size() >= kMeasuredAheadBytes && !m_isPasting &&
        NodeTextMeasurer::measuresWithTextSizeCalculator() &&
        TextSizeCalculator::instance().rememberedSizes() < expectedTopics) {
        measuring.emplace();
        TextSizeCalculator::instance().reserveSizes(TextSizeCalculator::instance().rememberedSizes() +
                                                    expectedTopics);
        levelsInOrder.reserve(size_t(expectedTopics));
        levelFonts[0] = StyleSheet::centralThemeFont();
        levelFonts[1] = StyleSheet::mainBranchFont();
        levelFonts[2] = StyleSheet::subBranchFont();
    }
    // A parent that has not been read yet counts as level 1, which puts its child on level 2 and
    // in the sub-branch font.
    auto levelOf = [&](qint64 id) -> int {
        const qsizetype index = order.indexOf(id);
        return index >= 0 ? levelsInOrder[size_t(index)] : levels.value(id, 1);
    };
    // Suppose the ids run 0, 1, 2 and then 7. The first three levels go into the list, where the
    // index is the id; 7 breaks the order, so the list moves into the table under the keys 0, 1
    // and 2, and 7 is added there.
    auto setLevel = [&](qint64 id, int level) {
        if (order.add(id)) {
            levelsInOrder.push_back(qint8(level));
            return;
        }
        // The first id out of order moves the levels noted so far into the table.
        for (size_t index = 0; index < levelsInOrder.size(); ++index)
            levels.insert(qint64(index), levelsInOrder[index]);
        levelsInOrder.clear();
        levels.insert(id, level);
    };
    std::function<void(const MindMapNode *)> measureAhead;
    if (measuring)
        measureAhead = [&](const MindMapNode *node) {
            // Capped at 2 because there are three fonts: a root gets 0, its child 1, a grandchild
            // 2 and everything below 2 as well. The cap also keeps the index within levelFonts and
            // the value within a qint8.
            const int level = node->parentId < 0 ? 0 : qMin(levelOf(node->parentId) + 1, 2);
            // Noted before the returns below, as the children of a topic need its level even when
            // its own text is not measured.
            setLevel(node->temporaryId, level);
            const QString &text = node->text();
            // Texts of more lines, or of other scripts, the measuring thread leaves alone.
            if (text.isEmpty() || node->textFormat() == TextFormatRich ||
                node->style()->isPropDefined(NodeStyle::FontBit))
                return;
            measuring->add(text, levelFonts[level]);
        };
    XmlParseOptions options;
    options.dropBlankText = true;
    options.longValues = true;
    // Set only if checkStreamedDocument has gone over these very bytes; an own snapshot has not
    // had that pass.
    options.attributesCounted = m_streamedDataChecked;
    const XmlDocument document = XmlDocument::fromDataStreamed(
        m_streamedData,
        [&](XmlElement element, int depth) { return readStreamedElement(read, element, depth, measureAhead); },
        nullptr, options);
    // The last texts too, measured while the topics are linked; the measuring stops at the end.
    if (measuring)
        measuring->flush();
    finishStreamedTopics(read, document);
}

// Starts the same streamed reading as readStreamedDocument, but lets the caller spread it over
// several calls of readSomeInParts. No callback is passed for finished topics, so texts are not
// measured ahead here.
void QvrxMindMapReader::beginReadingInParts(const QByteArray &snapshot) {
    m_partsRead = std::make_unique<StreamedTopics>();
    m_partsRead->first = mindMap()->nodes().size();
    m_partsSucceeded = false;
    XmlParseOptions options;
    options.dropBlankText = true;
    options.longValues = true;
    // The callback keeps this plain pointer, so the StreamedTopics object must outlive the parser.
    StreamedTopics *read = m_partsRead.get();
    m_partsParser = std::make_unique<XmlStreamedParser>(
        snapshot, [this, read](XmlElement element, int depth) { return readStreamedElement(*read, element, depth, {}); },
        options);
}

// True means there is nothing left to do, which covers a finished reading, a failed one and none
// started; false asks for another call. Whether the reading worked is told by m_partsSucceeded,
// not by the result.
bool QvrxMindMapReader::readSomeInParts(qsizetype bytes) {
    if (!m_partsParser)
        return true;
    if (!m_partsParser->parseSome(bytes))
        return false;
    // Links, groups, meta data of a map without topics and the selection are handled only after a
    // parser that succeeded. After a failed one m_partsSucceeded stays false, as
    // beginReadingInParts set it.
    if (m_partsParser->succeeded()) {
        const XmlDocument document = m_partsParser->takeDocument();
        finishStreamedTopics(*m_partsRead, document);
        m_partsSucceeded = true;
    }
    // The parser goes first, because its callback points into the object that m_partsRead owns.
    m_partsParser.reset();
    m_partsRead.reset();
    return true;
}

// Second stage of loading, to be called after parseDocument or takeOwnSnapshot has set a source.
// Streamed data takes precedence; with neither source set the map stays as it is.
void QvrxMindMapReader::readParsedDocument() {
    if (!m_streamedData.isNull()) {
        readStreamedDocument();
        // Releases the bytes once they are read. The tree members were cleared when the streamed
        // source was set, so a second call finds nothing to load.
        m_streamedData = QByteArray();
        m_streamedDataChecked = false;
        return;
    }
    if (m_mindmapElement.isNull())
        return;
    MindMap *map = mindMap();
    map->documentInformation().setLoadedVersion(m_documentVersion);
    // Taken before readNodes appends, so that finishReading handles just the topics of this
    // document.
    const qsizetype first = map->nodes().size();
    readMetaData(m_mindmapElement);
    readNodes(m_mindmapElement);
    finishReading(m_mindmapElement, first);
}

// Parses the part of a snapshot before its topics, for a caller that brings the topics back by
// other means through readParsedMetaData. False tells that the snapshot does not have the expected
// shape; the members then keep what they held.
bool QvrxMindMapReader::parseMetaDataOfOwnSnapshot(const QByteArray &snapshot) {
    // The writer puts the meta data first and the topics right after it; the document up to them,
    // closed, is what the streamed reading holds when it reaches the first topic.
    const qsizetype topics = snapshot.indexOf("<topics>");
    // If "mindmap" is closed before the place found, the topics lie outside it and cutting there
    // would not give the head of the map.
    if (topics < 0 || snapshot.lastIndexOf("</mindmap>", topics) >= 0)
        return false;
    // The cut leaves the "mindmap" and root elements open, so their end tags are added to make a
    // well-formed document. This relies on nothing else being open at that point, which holds when
    // "topics" stands directly inside "mindmap".
    QByteArray head = snapshot.left(topics);
    head += "</mindmap></";
    head += cQuorvixRootTagName;
    head += '>';
    XmlParseOptions options;
    options.dropBlankText = true;
    options.longValues = true;
    XmlDocument doc = XmlDocument::fromData(head, nullptr, options);
    if (doc.isNull())
        return false;
    const XmlElement root = doc.rootElement();
    if (root.isNull() || !root.hasName(cQuorvixRootTagName))
        return false;
    const XmlElement mindmap = firstElementForName(root, "mindmap");
    if (mindmap.isNull())
        return false;
    // The members are set only after all checks have passed, and the streamed data is cleared so
    // that readParsedDocument would not prefer it to this tree.
    m_document = std::move(doc);
    m_mindmapElement = mindmap;
    m_streamedData = QByteArray();
    m_streamedDataChecked = false;
    return true;
}

// Needs parseMetaDataOfOwnSnapshot to have succeeded. The callback puts the elements in place at
// the point where the topics would otherwise be read: after the style sheet is assigned and the
// old ids are reset, and before anything looks a topic up.
void QvrxMindMapReader::readParsedMetaData(const std::function<void()> &restoreElements) {
    if (m_mindmapElement.isNull())
        return;
    MindMap *map = mindMap();
    readDocumentProperties(m_document.rootElement());
    map->documentInformation().setLoadedVersion(m_documentVersion);
    readMetaData(m_mindmapElement);
    resetIdsForExistingNodes();
    restoreElements();
    // Starts at 0 and not at a remembered index, because the whole list of topics counts as loaded
    // after the callback.
    nodesLoadedFromIndex(0);
    map->rethinkCentralThemes();
    // -1 means the document named none. An id that belongs to no topic, or to a topic with a
    // parent, is passed over, since the main central theme has to be a root.
    if (m_mainCentralThemeId >= 0)
        if (MindMapNode *main = map->findNodeOnId(m_mainCentralThemeId); main && !main->parent())
            map->setMainCentralTheme(main);
    restoreSelection();
}

// The closing steps shared by the tree and the streamed route, run once the topics are linked to
// their parents. Relations and groups find their topics by id, and the selection comes last
// because it may name an element created by those steps.
void QvrxMindMapReader::finishReading(XmlElement mindmapElement, qsizetype first) {
    MindMap *map = mindMap();
    nodesLoadedFromIndex(first);
    map->rethinkCentralThemes();
    readCrossLinks(mindmapElement);
    readNodeGroups(mindmapElement);
    if (m_mainCentralThemeId >= 0)
        if (MindMapNode *main = map->findNodeOnId(m_mainCentralThemeId); main && !main->parent())
            map->setMainCentralTheme(main);
    restoreSelection();
}

// The map is filled only after the whole document has been accepted, so a failure here leaves it
// as it was.
bool QvrxMindMapReader::readMindMapFromData(const QByteArray &data, QuorvixError *error) {
    if (!parseDocument(data, error))
        return false;
    readParsedDocument();
    return true;
}

// Has to run before coordinates are read, as they are multiplied by m_documentScaleFactor, and
// before the meta data, which looks at the generator. A missing version is noted as -1.
void QvrxMindMapReader::readDocumentProperties(XmlElement root) {
    m_generator = stringToQvrxGeneratorType(attributeAsString(root, "generator"));
    m_generatorVersion = attributeAsString(root, "gen-version");
    m_documentVersion = attributeAsInteger(root, "doc-version", -1);
    m_documentScaleFactor = qvrxGeneratorScaleFactor(m_generator);
}

// Does nothing while pasting, so that pasted elements keep their fresh GUIDs and do not clash with
// the originals, which may be in the same map. An element without a GUID in the file keeps the one
// it has.
void QvrxMindMapReader::takeGuid(MindMapElement *element, const XmlElement &source) {
    if (m_isPasting || !element)
        return;
    const QString guid = attributeAsString(source, "guid");
    if (guid.isEmpty())
        return;
    // Only the element GUID alphabet is taken, and each GUID once: links, slides and the selection
    // name an element by it, so a later element of the file that repeats it gets a fresh one.
    if (!isValidGuidString(guid) || m_takenGuids.contains(guid)) {
        element->setGuid(createBase64GUIDString());
        return;
    }
    m_takenGuids.insert(guid);
    element->setGuid(guid);
}

// ---- meta data ----------------------------------------------------------------

void QvrxMindMapReader::readMetaData(XmlElement mindmapElement) {
    const XmlElement meta = firstElementForName(mindmapElement, "meta");
    if (meta.isNull())
        return;
    MindMap *map = mindMap();
    DocumentInformation &info = map->documentInformation();
    if (const XmlElement guid = firstElementForName(meta, "guid"); !guid.isNull()) {
        const QString value = attributeAsString(guid, "guid");
        // A GUID outside the map alphabet is replaced by a new one instead of being left out, so
        // the map has a usable one either way.
        info.setLoadedGuid(isValidGuidString(value) ? value : createGUIDString());
    }
    if (const XmlElement newMap = firstElementForName(meta, "new-map"); !newMap.isNull()) {
        if (attributeAsBool(newMap, "add-theme", false))
            info.setIsNewMap(true);
        const QString theme = attributeAsString(newMap, "theme-text");
        if (!theme.isEmpty())
            info.setDefaultTheme(theme);
    }
    // The text is used only if the file marks the title as customized; otherwise the map's title
    // is left alone.
    if (const XmlElement title = firstElementForName(meta, "title");
        !title.isNull() && attributeAsBool(title, "customized", false))
        map->setCustomTitle(restoreLineBreaks(attributeAsString(title, "text")));
    readMapStyle(meta, mindmapElement);
    const XmlElement numbering = firstElementForName(meta, "auto-numbering");
    // A missing element switches numbering off explicitly, so a style the map had before the
    // reading does not survive it.
    map->setAutoNumberStyle(numbering.isNull() ? AutoNumberOff
                                               : strToAutoNumberStyle(attributeAsString(numbering, "style")));

    MindMapEditorScrollState state;
    state.setRestoreMode(MindMapEditorScrollState::RestoreCenterAndShowSelection);
    const XmlElement scroll = firstElementForName(meta, "scrollstate");
    // The scroll position is taken from documents of these two generators only. For others the
    // fresh state is still assigned below, replacing the one the map had.
    if ((m_generator == QvrxGeneratorOSX || m_generator == QvrxGeneratorOSXN) && !scroll.isNull()) {
        const qint64 zoom = attributeAsInteger(scroll, "zoom", state.zoomPercentage());
        // Bounded as a 64-bit number before it is narrowed to int, so a huge value cannot wrap
        // around: 0 becomes 1 and 5000000000 becomes 100000.
        state.setZoomPercentage(int(qBound<qint64>(qint64(1), zoom, qint64(100000))));
        // NaN as the default makes a missing coordinate look like a damaged one. If either of the
        // two is not finite, the offset is marked invalid as a whole.
        const double x = attributeAsDouble(scroll, "x", std::nan(""));
        const double y = attributeAsDouble(scroll, "y", std::nan(""));
        const bool valid = std::isfinite(x) && std::isfinite(y);
        state.setOffset(valid ? QPointF(x, y) : QPointF());
        state.setOffsetValid(valid);
    }
    map->setEditorScrollState(state);

    readSelectionState(meta);
    // Only the id is noted, because the topics do not exist yet; it is resolved after they have
    // been linked.
    if (const XmlElement main = firstElementForName(meta, "main-centraltheme"); !main.isNull())
        m_mainCentralThemeId = attributeAsInteger(main, "id", -1);
}

void QvrxMindMapReader::readMapStyle(XmlElement meta, XmlElement mindmapElement) {
    const XmlElement style = firstElementForName(meta, "style");
    MindMap *map = mindMap();
    // A sheet the file carries comes first; the key names a registered sheet otherwise.
    std::shared_ptr<StyleSheet> sheet = loadCustomStyleSheet(mindmapElement);
    if (!sheet && !style.isNull())
        sheet = StyleManager::styleManager()->getStyleOnKey(attributeAsString(style, "key"), true);
    if (sheet)
        map->assignStyleSheet(sheet);
    if (style.isNull())
        return;
    MindMapStyle *own = map->style().get();
    StyleUpdateBatch batch(own);
    // Clears the map's own settings first, so that those the file does not mention fall back
    // instead of staying from before. The sheet has been assigned by then, and the own settings go
    // on top of it.
    own->reset();
    readMindMapStyle(own, style);
}

std::shared_ptr<StyleSheet> QvrxMindMapReader::loadCustomStyleSheet(XmlElement mindmapElement) {
    const XmlElement element = firstElementForName(mindmapElement, "stylesheet");
    if (element.isNull())
        return nullptr;
    const auto sheet = CustomStyleSheet::initDefault();
    sheet->loadFromXmlElement(element);
    // What the registration returns is passed on, not the sheet loaded here, so the map uses the
    // registered one.
    return CustomStyleSheet::registerInlineStyleSheet(sheet);
}

// Only collects what the file says about the selected element; restoreSelection looks it up once
// the elements exist.
void QvrxMindMapReader::readSelectionState(XmlElement meta) {
    const XmlElement element = firstElementForName(meta, "selection");
    if (element.isNull())
        return;
    m_selectionState.setElementGuid(attributeAsString(element, "guid"));
    m_selectionState.elementType = stringToElementType(attributeAsString(element, "type"));
    m_selectionState.containerType = stringToElementType(attributeAsString(element, "container-type"));
    m_selectionState.childSelection =
        m_selectionState.elementType == ElementTypeImage || m_selectionState.elementType == ElementTypeText;
    // "image" takes precedence over "child-index", which serves as its default: with image 2 and
    // child-index 5 the result is 2, with child-index alone it is 5, and with neither -1.
    const qint64 childIndex = attributeAsInteger(element, "child-index", -1);
    m_selectionState.childIndex = attributeAsInteger(element, "image", childIndex);
    m_selectionState.sourceId = attributeAsInteger(element, "source", -1);
    m_selectionState.nodeId = attributeAsInteger(element, "id", -1);
}

void QvrxMindMapReader::restoreSelection() {
    QvrxSelectionParcelReader reader(&m_selectionState, mindMap());
    if (MindMapElement *element = reader.restoreSelection())
        mindMap()->selectElement(element);
}

// ---- topics -------------------------------------------------------------------

void QvrxMindMapReader::readNodes(XmlElement element) {
    resetIdsForExistingNodes();
    const XmlElement topics = firstElementForName(element, "topics");
    if (topics.isNull())
        return;
    const qsizetype first = mindMap()->nodes().size();
    for (XmlElement topic : topics.children("topic"))
        readNode(topic);
    linkLoadedNodesToParents(first);
    // The names are gathered for mergeReferencedImagesFromClipboard, which fetches the pictures
    // into the map's store after the paste.
    if (m_isPasting) {
        const QList<MindMapNodePtr> &nodes = mindMap()->nodes();
        for (qsizetype i = first; i < nodes.size(); ++i)
            nodes.at(i)->collectReferencedImages(m_referencedImages);
    }
}

// Builds one topic with everything inside it except its place in the tree: the parent is kept as
// an id until linkLoadedNodesToParents runs. Most parts are optional, and a missing one leaves
// what the new node came with.
void QvrxMindMapReader::readNode(XmlElement topic) {
    MindMapNode *node = addNodeLoadingAtLocation(QPointF());
    node->temporaryId = attributeAsInteger(topic, "id", -1);
    node->parentId = attributeAsInteger(topic, "parent", -1);
    // The level a topic had where it was copied decides how internalPasteNodes colours it.
    if (m_isPasting)
        node->originalLevel = attributeAsInteger(topic, "original-level", -1);
    else
        takeGuid(node, topic);
    // A missing attribute leaves the node's text alone, while an empty one sets an empty text.
    // Without a format the text counts as Markdown, unlike a note, which counts as plain.
    if (topic.hasAttribute("text"))
        node->setText(restoreLineBreaks(attributeAsString(topic, "text")),
                      stringToTextFormat(topic.attributeView("textfmt").value_or(QUtf8StringView()),
                                         TextFormatMarkdown));
    // fileCoordinate is applied to the number as read and again to the product, because scaling
    // yields a new value that the first call has not seen.
    node->setLocation(
        QPointF(fileCoordinate(fileCoordinate(attributeAsDouble(topic, "x", 0)) * m_documentScaleFactor),
                fileCoordinate(fileCoordinate(attributeAsDouble(topic, "y", 0)) * m_documentScaleFactor)));

    // The "layout" child element wins over the attribute of the same name. Direction and flow
    // default to what suits the mode, so the mode has to be read first.
    if (const XmlElement layout = firstElementForName(topic, "layout"); !layout.isNull()) {
        const int mode = stringToLayoutMode(attributeAsString(layout, "mode"));
        node->setLayout(
            mode,
            stringToLayoutDirection2(attributeAsString(layout, "direction"), defaultLayoutDirection2(mode)),
            stringToLayoutFlow(attributeAsString(layout, "flow"), defaultLayoutFlow(mode)));
    } else if (const QString word = attributeAsString(topic, "layout"); !word.isEmpty()) {
        const int mode = stringToLayoutMode(word);
        // With the attribute form a free layout is not set, so the node keeps the layout it was
        // created with.
        if (mode != LayoutFree)
            node->setLayout(NodeLayoutParams::fromDirection1(
                mode, stringToLayoutDirection1(attributeAsString(topic, "layout-direction"),
                                               defaultLayoutDirection1(mode))));
    }

    const QString icon = attributeAsString(topic, "icon");
    if (!icon.isEmpty()) {
        node->setIconName(icon);
        // The scale is bounded to 0 to 100 after numbers that are not finite have become 0: 250
        // turns into 100, and NaN into 0.
        if (NodeIcon *nodeIcon = node->icon())
            nodeIcon->setCustomScale(std::clamp(
                finiteOr(attributeAsDouble(topic, "icon-scale", NoIconCustomScale), 0), 0.0, 100.0));
    }
    if (const XmlElement embedded = firstElementForName(topic, "embedded-image"); !embedded.isNull()) {
        const QString name = attributeAsString(embedded, "name");
        if (!name.isEmpty())
            node->setEmbeddedImageName(name);
        if (EmbeddedImage *image = node->embeddedImage()) {
            // A scale that is not finite falls back to the one the image already has. The lower
            // bound keeps the image from vanishing: 0 becomes 0.05.
            image->setScale(std::clamp(
                finiteOr(attributeAsDouble(embedded, "scale", image->scale()), image->scale()), 0.05, 100.0));
            if (auto source = readImageSource(embedded))
                image->setImageSource(source);
        }
    }
    node->setCollapsed(attributeAsBool(topic, "collapsed", false));
    node->setOutlineCollapsed(attributeAsBool(topic, "outline-collapsed", false));
    node->setIsHidden(attributeAsBool(topic, "hidden", false));

    // "checkbox-mode" takes precedence; the plain "checkbox" and "checked" flags are looked at
    // only when it gives no mode. A progress of 130 is cut to 100, and a negative or missing one
    // is not set.
    const CheckboxMode checkbox = stringToCheckboxMode(attributeAsString(topic, "checkbox-mode"));
    if (checkbox != CheckboxNone) {
        node->setCheckboxMode(checkbox);
        const qint64 progress = attributeAsInteger(topic, "progress", -1);
        if (progress >= 0)
            node->setProgress(qMin<qint64>(progress, 100));
    } else if (attributeAsBool(topic, "checkbox", false)) {
        node->setShowCheckbox(true);
        if (attributeAsBool(topic, "checked", false))
            node->setCheckedState(1);
    }
    if (const QDateTime date = stringToDate(attributeAsString(topic, "date")); date.isValid())
        node->setDate(date);

    // One link at most is made, and the first attribute present in this order decides its kind. A
    // "diagramref" that is no valid GUID therefore gives no link, even if "urllink" is there too.
    if (const XmlElement link = firstElementForName(topic, "link"); !link.isNull()) {
        if (link.hasAttribute("diagramref")) {
            const QString ref = checkedGuid(attributeAsString(link, "diagramref"));
            if (!ref.isEmpty())
                node->linkToLocalMap(ref, checkedGuid(attributeAsString(link, "element")),
                                     attributeAsBool(link, "ishotlink", false));
        } else if (link.hasAttribute("urllink")) {
            node->linkToURL(attributeAsString(link, "urllink"));
        } else if (link.hasAttribute("cloudmapref")) {
            node->linkToCloudMap(attributeAsString(link, "cloudmapref"), attributeAsString(link, "native"),
                                 checkedGuid(attributeAsString(link, "element")));
            if (DiagramLink *d = node->diagramLink())
                d->setEncodedBookmark(attributeAsString(link, "bookmark"));
        } else if (link.hasAttribute("clouddocref")) {
            node->linkToCloudDocument(attributeAsString(link, "clouddocref"),
                                      attributeAsString(link, "native"));
            if (DiagramLink *d = node->diagramLink())
                d->setEncodedBookmark(attributeAsString(link, "bookmark"));
        } else if (link.hasAttribute("phone-contact")) {
            node->linkToPhoneContact(attributeAsString(link, "phone-contact"),
                                     attributeAsString(link, "thumbnail"));
        } else if (link.hasAttribute("email-contact")) {
            node->linkToEmailContact(attributeAsString(link, "email-contact"),
                                     attributeAsString(link, "thumbnail"));
        }
    } else if (topic.hasAttribute("diagramref")) {
        // The form with the reference on the topic itself is considered only when the topic has no
        // "link" element.
        const QString ref = checkedGuid(attributeAsString(topic, "diagramref"));
        if (!ref.isEmpty())
            node->linkToLocalMap(ref, QString(), attributeAsBool(topic, "ishotlink", false));
    }

    // A hull style is created only for a visible hull. Its colour is marked as custom just when
    // the file gives one that can be read.
    if (const XmlElement hull = firstElementForName(topic, "hull");
        !hull.isNull() && attributeAsBool(hull, "visible", false)) {
        NodeHullStyle *style = node->assureHullStyle();
        if (auto color = getNamedColor(hull, "fillcolor"); color && style) {
            style->setFillColor(*color);
            style->setCustomColor(true);
        }
    }
    if (const XmlElement memo = firstElementForName(topic, "voice-memo"); !memo.isNull())
        node->setVoiceMemo(attributeAsString(memo, "link"));

    if (NodeStyle *style = node->style()) {
        StyleUpdateBatch batch(style);
        // 0 or a missing "palette" passes the question on to "colorinfo". Negative values are not
        // set as a palette; -1 stands for custom colours, and these are taken from the topic's
        // attributes only if it has no "style" that was read.
        qint64 palette = attributeAsInteger(topic, "palette", 0);
        if (palette == 0)
            palette = attributeAsInteger(topic, "colorinfo", 0);
        if (palette >= 0)
            node->setPaletteInfo(palette);
        if (!readNodeStyle(style, topic, "style") && palette == -1)
            node->setCustomFillColor(getNamedColor(topic, "fillcolor"), getNamedColor(topic, "strokecolor"),
                                     std::nullopt);
    }

    if (const XmlElement relation = firstElementForName(topic, "parent-relation"); !relation.isNull()) {
        ParentRelation *parentRelation = node->parentRelation();
        takeGuid(parentRelation, relation);
        readRelationStyle(parentRelation->style(), relation, "style");
        readCustomRelationPath(parentRelation, relation);
        readContainedElements(relation, parentRelation);
    }
    // "images" is the alternative to "children" and is read only if there is no "children"
    // element. An empty "children" element is enough to rule it out.
    if (!readContainedElements(topic, node))
        if (const XmlElement images = firstElementForName(topic, "images"); !images.isNull())
            for (XmlElement image : images.children("image"))
                readCustomImage(image, node);
    if (const XmlElement note = firstElementForName(topic, "note"); !note.isNull()) {
        const QString text = getFirstTextValue(note);
        if (!text.isEmpty())
            node->setNote(text, stringToTextFormat(attributeAsString(note, "textfmt"), TextFormatPlain));
    }
}

void QvrxMindMapReader::readCustomRelationPath(MindMapRelation *relation, XmlElement relationElement) {
    const XmlElement path = firstElementForName(relationElement, "path");
    const XmlElement point = path.isNull() ? XmlElement() : firstElementForName(path, "custom-point");
    if (point.isNull())
        return;
    // Reached only with a custom point in the file; otherwise the relation keeps the path it has.
    // The flag and the offset belong together.
    relation->setHasCustomPath(true);
    relation->relationPath().setCustomOffset(QPointF(fileCoordinate(attributeAsDouble(point, "x", 0)),
                                                     fileCoordinate(attributeAsDouble(point, "y", 0))));
}

// The result tells whether there was a "children" element, not whether something in it could be
// read; readNode depends on this to choose between the two forms. Children other than images and
// texts are skipped.
bool QvrxMindMapReader::readContainedElements(XmlElement element, CompositeElement *container) {
    const XmlElement children = firstElementForName(element, "children");
    if (children.isNull())
        return false;
    for (XmlElement child : children.children()) {
        const QString name = child.localName();
        if (name.compare(QLatin1String("image"), Qt::CaseInsensitive) == 0)
            readCustomImage(child, container);
        else if (name.compare(QLatin1String("text"), Qt::CaseInsensitive) == 0)
            readText(child, container);
    }
    return true;
}

// Null when the name is empty, when there is no container or when the container adds no image.
// selectPasted relies on this to leave such elements out of the selection.
MindMapImage *QvrxMindMapReader::readCustomImage(XmlElement element, CompositeElement *container) {
    const QString name = attributeAsString(element, "name");
    if (name.isEmpty() || !container)
        return nullptr;
    MindMapImage *image = container->addCustomImage(name, attributeAsString(element, "thumbnail"));
    if (!image)
        return nullptr;
    takeGuid(image, element);
    const double x =
        fileCoordinate(fileCoordinate(attributeAsDouble(element, "x", 0)) * m_documentScaleFactor);
    // -50 is used for a missing y and is also the fallback of both calls, so an image without a
    // usable position sits above the centre of its container, not on it.
    const double y = fileCoordinate(
        fileCoordinate(attributeAsDouble(element, "y", -50), -50) * m_documentScaleFactor, -50);
    image->setRelLocation(QPointF(x, y));
    // A scale or angle that is not finite is left out, so the new image keeps its own value.
    if (const double scale = attributeAsDouble(element, "scale", 1.0); std::isfinite(scale))
        image->setScale(scale);
    if (const double angle = attributeAsDouble(element, "angle", 0); std::isfinite(angle))
        image->setAngle(angle);
    image->setPositionLocked(attributeAsBool(element, "position-locked", false));
    if (const XmlElement link = firstElementForName(element, "link"); !link.isNull())
        image->setImageLink(attributeAsString(link, "urllink"));
    if (auto source = readImageSource(element))
        image->setImageSource(&*source);
    // Needed for images pasted on their own, which do not pass through the collecting loop in
    // readNodes.
    if (m_isPasting)
        image->collectReferencedImages(m_referencedImages);
    return image;
}

MindMapText *QvrxMindMapReader::readText(XmlElement element, CompositeElement *container) {
    if (!container)
        return nullptr;
    MindMapText *text = container->addText();
    if (!text)
        return nullptr;
    takeGuid(text, element);
    const double x =
        fileCoordinate(fileCoordinate(attributeAsDouble(element, "x", 0)) * m_documentScaleFactor);
    const double y =
        fileCoordinate(fileCoordinate(attributeAsDouble(element, "y", 0)) * m_documentScaleFactor);
    text->setRelLocation(QPointF(x, y));
    // Without a "note" the element is still added and keeps the text it was created with.
    if (const XmlElement note = firstElementForName(element, "note"); !note.isNull())
        text->setText(getFirstTextValue(note),
                      stringToTextFormat(attributeAsString(note, "textfmt"), TextFormatMarkdown));
    readTextStyle(text->style(), element, "style");
    return text;
}

// ---- cross links and groups ---------------------------------------------------

void QvrxMindMapReader::readCrossLinks(XmlElement element) {
    const XmlElement relations = firstElementForName(element, "relations");
    if (relations.isNull())
        return;
    MindMap *map = mindMap();
    for (XmlElement relation : relations.children("relation")) {
        // A missing attribute gives -1. Unless both ends are found the relation is dropped. In a
        // paste the ids of the older topics have been reset by readNodes, so a link joins topics
        // of the parcel and not topics that happened to have the same id.
        MindMapNode *source = map->findNodeOnId(attributeAsInteger(relation, "source", -1));
        MindMapNode *target = map->findNodeOnId(attributeAsInteger(relation, "target", -1));
        if (!source || !target)
            continue;
        // A parcel may come from any program: a link the map could not keep (a topic to itself or
        // to its parent, or a second one between two topics) is left out, as reading a map drops it.
        if (m_isPasting && !map->canCreateCrossLinkFromSource(source, target))
            continue;
        CrossLink *link = addCrossLinkFromSource(source, target);
        takeGuid(link, relation);
        link->setAsHierarchy(attributeAsBool(relation, "asHierarchy", false));
        readRelationStyle(link->style(), relation, "style");
        readCustomRelationPath(link, relation);
        readContainedElements(relation, link);
    }
}

void QvrxMindMapReader::readNodeGroups(XmlElement element) {
    const XmlElement groups = firstElementForName(element, "node-groups");
    if (groups.isNull())
        return;
    MindMap *map = mindMap();
    for (XmlElement groupElement : groups.children("node-group")) {
        QList<MindMapNode *> members;
        // A topic listed twice in a group becomes a member once. The set answers the question and
        // the list keeps the order of the file.
        QSet<MindMapNode *> seen;
        if (const XmlElement topics = firstElementForName(groupElement, "topics"); !topics.isNull())
            for (XmlElement topic : topics.children("topic"))
                if (MindMapNode *node = map->findNodeOnId(attributeAsInteger(topic, "id", -1));
                    node && !seen.contains(node)) {
                    seen.insert(node);
                    members.append(node);
                }
        // No group may come back, for example when the members found do not make one; the entry is
        // then skipped and the other groups still load.
        NodeGroup *group = addNodeGroup(members);
        if (!group)
            continue;
        if (m_isPasting)
            group->guid();
        else
            takeGuid(group, groupElement);
        if (const XmlElement style = firstElementForName(groupElement, "style"); !style.isNull())
            readNodeGroupStyle(group->style(), style);
    }
}

// ---- pasting ------------------------------------------------------------------

bool QvrxMindMapReader::internalPasteFromData(const QByteArray &data, bool asCentralTheme,
                                              QuorvixError *error) {
    // Set before anything is read, because takeGuid, readNode, readCustomImage and readCrossLinks
    // all behave differently in a paste.
    m_isPasting = true;
    XmlParseOptions options;
    options.dropBlankText = true;
    options.longValues = true;
    m_document = XmlDocument::fromData(data, nullptr, options);
    const XmlElement root = m_document.rootElement();
    if (m_document.isNull() || root.isNull() || !root.hasName(cQuorvixRootTagName)) {
        setError(error, readerError(PasteUnreadableError, QStringLiteral("db_unspecified_error")));
        return false;
    }
    // A parcel carries the same root properties as a document, and the scale factor they give has
    // to be known before positions are read.
    readDocumentProperties(root);
    const XmlElement selection = firstElementForName(root, "selection");
    if (selection.isNull())
        return false;
    // A parcel holds elements of one type, named here, and each type has its own idea of where it
    // may be pasted.
    switch (stringToElementType(attributeAsString(selection, "type"))) {
    case ElementTypeText:
        return internalPasteTexts(selection);
    case ElementTypeImage:
        return internalPasteImages(selection, error);
    case ElementTypeNode:
        return internalPasteNodes(selection, asCentralTheme, error);
    default:
        return false;
    }
}

bool QvrxMindMapReader::internalPasteNodes(XmlElement selection, bool asCentralTheme, QuorvixError *error) {
    MindMap *map = mindMap();
    MindMapNode *target = nullptr;
    if (!asCentralTheme) {
        target = map->selectedNode();
        if (!target) {
            // With no topic selected, a focused image or text stands for the topic that contains
            // it. A focused element outside a topic is an error. With nothing focused the target
            // stays null and the parcel's roots become central themes.
            MindMapElement *focused = map->focusedElement();
            if (focused) {
                auto *contained = dynamic_cast<ContainedElement *>(focused);
                target = contained && contained->container() ? contained->container()->asNode() : nullptr;
                if (!target) {
                    setError(error, readerError(PasteNoParcelError,
                                                QStringLiteral("error_paste_no_topic_selected")));
                    return false;
                }
            }
        }
    }
    // A paste never makes a map that could not be opened again: its deepest topic, at the level
    // the parcel's roots go to, stays within the depth every map is read with.
    const int rootLevel = target ? target->nodeLevel() + 1 : 0;
    // For a target on level 3 the roots go to level 4; if the parcel's deepest topic is on level
    // 2, the deepest one after the paste is on level 6. The test comes before the map is changed,
    // so a refusal leaves nothing behind.
    if (rootLevel + deepestTopicLevel(firstElementForName(selection, "topics")) > kMaximumTopicDepth) {
        setError(error, readerError(MapTooDeeplyNestedError, QStringLiteral("error_paste_too_deeply_nested")));
        return false;
    }
    // Taken before the topics are added, since the pasted ones are placed beside what was visible
    // until now.
    const QRectF visualArea = map->getVisualArea(true);
    const qsizetype first = map->nodes().size();
    readNodes(selection);
    readCrossLinks(selection);
    readNodeGroups(selection);
    if (map->nodes().size() == first)
        return true;
    mergeReferencedImagesFromClipboard();
    // Collected before linking, because afterwards the roots have parents and could no longer be
    // told from the other pasted topics.
    QList<MindMapNode *> roots;
    for (qsizetype i = first; i < map->nodes().size(); ++i)
        if (!map->nodes().at(i)->parent())
            roots.append(map->nodes().at(i).get());
    for (MindMapNode *root : std::as_const(roots))
        root->linkToParent(target);
    map->rethinkCentralThemes();
    for (MindMapNode *root : std::as_const(roots)) {
        // A former main branch gets a new palette colour, and for a former central theme its
        // children do too. Deeper topics, and those whose level is unknown (-1), take the style
        // sheet's look for their new place together with their subtree.
        if (root->originalLevel == 1) {
            root->resetPaletteColor();
        } else if (root->originalLevel == 0) {
            root->resetPaletteColor();
            for (const MindMapNodePtr &child : root->children())
                child->resetPaletteColor();
        } else if (map->styleSheet()) {
            applyStyleToSubTree(map->styleSheet().get(), root);
        }
    }
    nodesLoadedFromIndex(first);
    // Opens the target so that the pasted topics can be seen.
    if (target) {
        target->setCollapsed(false);
        // In a free layout nothing arranges the new branches by itself, so each one is given a
        // position here.
        if (!target->isAutoLayout() && target->layoutMode() == LayoutFree)
            for (MindMapNode *root : std::as_const(roots))
                MapLayoutServices::placement().positionBranch(root);
    } else if (first > 0) {
        QList<MindMapNodePtr> pasted;
        for (qsizetype i = first; i < map->nodes().size(); ++i)
            pasted.append(map->nodes().at(i));
        // The bounds below depend on the sizes of the topics, which are worked out by this
        // validation.
        map->validateElementStates();
        const QRectF bounds = MindMapNode::boundsOfMindMapNodes(pasted, true, false);
        // Puts the pasted group 50 to the right of the visible area, centred on its height. With
        // the area's right edge at 800 and the group's left at 100, dx is 750 and the group starts
        // at 850. One shift for all keeps their arrangement.
        const double dx = visualArea.right() - bounds.left() + 50;
        const double dy = visualArea.center().y() - bounds.center().y();
        for (const MindMapNodePtr &node : std::as_const(pasted))
            node->setLocation(node->location() + QPointF(dx, dy));
    }
    // There is at least one root here: topics were read, and parent cycles are cut when they are
    // linked.
    map->selectElement(roots.first());
    for (qsizetype i = 1; i < roots.size(); ++i)
        map->selectElement(roots.at(i), true);
    if (roots.contains(map->mainCentralTheme()))
        map->titleChanged();
    return true;
}

bool QvrxMindMapReader::internalPasteTexts(XmlElement selection) {
    MindMap *map = mindMap();
    MindMapElement *focused = map->focusedElement();
    // If a text or image has the focus, its container receives the paste, so the new texts land
    // beside it. Without a focused element the cast gives null and the paste fails below.
    if (auto *contained = dynamic_cast<ContainedElement *>(focused))
        focused = contained->container();
    auto *container = dynamic_cast<CompositeElement *>(focused);
    if (!container)
        return false;
    return selectPasted(map, selection.children("text"),
                        [&](XmlElement element) { return readText(element, container); });
}

bool QvrxMindMapReader::internalPasteImages(XmlElement selection, QuorvixError *error) {
    MindMap *map = mindMap();
    MindMapNode *node = map->selectedNode();
    if (!node) {
        setError(error, readerError(PasteNoParcelError, QStringLiteral("error_paste_image_only_in_topics")));
        return false;
    }
    const bool pasted = selectPasted(map, selection.children("image"),
                                     [&](XmlElement element) { return readCustomImage(element, node); });
    // Runs after the images are read, as readCustomImage fills the list of names that this call
    // works through.
    mergeReferencedImagesFromClipboard();
    return pasted;
}

void QvrxMindMapReader::mergeReferencedImagesFromClipboard() {
    if (m_referencedImages.isEmpty() || !CustomImageStore::hasLocalImageStore())
        return;
    const std::shared_ptr<CustomImageStore> clipboard = CustomImageStore::clipboardImageStore();
    const std::shared_ptr<CustomImageStore> &store = mindMap()->imageStore();
    // Copies just the images that the pasted elements refer to. If both are the same store the
    // pictures are already there.
    if (clipboard && store && clipboard != store)
        store->copyImages(QStringList(m_referencedImages.cbegin(), m_referencedImages.cend()),
                          clipboard.get());
}

} // namespace quorvix
