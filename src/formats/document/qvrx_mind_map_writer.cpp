#include "formats/document/qvrx_mind_map_writer.h"

#include "base/value_set_strings.h"
#include "formats/document/selection_parcel.h"
#include "formats/document/xml_element_helpers.h"
#include "model/cross_link.h"
#include "model/custom_image_store.h"
#include "model/diagram_link.h"
#include "model/mind_map.h"
#include "model/mind_map_image.h"
#include "model/mind_map_relation.h"
#include "model/mind_map_text.h"
#include "model/node_group.h"
#include "model/node_hull_style.h"
#include "model/node_icon.h"
#include "model/node_layout_params.h"
#include "model/topic_walk.h"
#include "platform/pasteboard.h"
#include "platform/kept_threads.h"
#include "styles/mind_map_style.h"
#include "styles/node_style.h"
#include "styles/relation_style.h"
#include "styles/custom_style_sheet.h"
#include "styles/style_sheet.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <latch>
#include <limits>
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

namespace quorvix {

namespace {

void writeImageSource(XmlOutputElement parent, const std::optional<ImageSource> &source) {
    if (!source)
        return;
    XmlOutputElement element = parent.addChild("source");
    addStringAttribute(element, "type", imageSourceTypeToString(source->type()));
    addStringAttribute(element, "source", source->sourceId());
    addStringAttribute(element, "scribble", source->scribbleId());
}

void writeLink(XmlOutputElement topic, const DiagramLink *link) {
    XmlOutputElement element = topic.addChild("link");
    switch (link->linkType()) {
    case LinkLocalMap:
        addStringAttribute(element, "diagramref", link->linkID());
        addStringAttribute(element, "element", link->element());
        addBoolAttribute(element, "ishotlink", link->isHotLink());
        break;
    case LinkURL:
        addStringAttribute(element, "urllink", link->linkID());
        break;
    case LinkCloudMap:
        addStringAttribute(element, "cloudmapref", link->linkID());
        addStringAttribute(element, "native", link->nativeLink());
        addStringAttribute(element, "element", link->element());
        addStringAttribute(element, "bookmark", link->encodedBookmark());
        break;
    case LinkCloudDocument:
        addStringAttribute(element, "clouddocref", link->linkID());
        addStringAttribute(element, "native", link->nativeLink());
        addStringAttribute(element, "bookmark", link->encodedBookmark());
        break;
    case LinkPhoneContact:
        addStringAttribute(element, "phone-contact", link->linkID());
        addStringAttribute(element, "thumbnail", link->imageHash());
        break;
    case LinkEmailContact:
        addStringAttribute(element, "email-contact", link->linkID());
        addStringAttribute(element, "thumbnail", link->imageHash());
        break;
    }
}

bool topicHoldsImages(const MindMapNode *node) {
    return node->containsImages() || node->parentRelation()->hasCustomImages();
}

// Whether the map's pictures are in its image store: `topics` when the topics' answer is known
// already, else found here.
bool mapContainsImages(MindMap *map, std::optional<bool> topics) {
    if (!topics) {
        topics = false;
        for (const MindMapNodePtr &node : map->nodes())
            if (topicHoldsImages(node.get())) {
                topics = true;
                break;
            }
    }
    if (*topics)
        return true;
    for (const CrossLinkPtr &link : map->crossLinks())
        if (link->hasCustomImages())
            return true;
    return false;
}

XmlWriteOptions documentWriteOptions(bool pretty) {
    XmlWriteOptions options;
    options.indent = pretty;
    options.byteOrderMark = pretty;
    return options;
}

} // namespace

QvrxMindMapWriter::QvrxMindMapWriter(MindMap *mindMap) : MindMapFilerBase(mindMap) {
    m_nodes.reserve(mindMap ? mindMap->nodes().size() : 0);
}

// ---- class operations ---------------------------------------------------------

QByteArray QvrxMindMapWriter::writeMindMap(MindMap *mindMap, QuorvixError *) {
    if (!mindMap)
        return QByteArray();
    QvrxMindMapWriter writer(mindMap);
    return writer.writeMindMap();
}

bool QvrxMindMapWriter::writeMindMap(MindMap *mindMap, const XmlOutputDocument::ChunkSink &sink) {
    if (!mindMap)
        return false;
    QvrxMindMapWriter writer(mindMap);
    if (mindMap->nodes().size() >= kBuiltByTwoTopics)
        return writer.writeBuiltByTwo(sink);
    return writer.buildMindMapDocument().write(sink, documentWriteOptions(true));
}

bool QvrxMindMapWriter::writeMindMapToFile(MindMap *mindMap, const QString &path, QString *reason,
                                           FileStamp *written, const XmlOutputDocument::ChunkSink &observer,
                                           bool flushedToDisk) {
    if (!mindMap)
        return false;
    // The file is made and filled on a thread of its own while the document is
    // built and written out in pieces, never held whole.
    PipedAtomicFile file(path, flushedToDisk);
    const bool ok = writeMindMap(mindMap,
                                 [&file, &observer](const QByteArray &piece) {
                                     return file.write(piece) && (!observer || observer(piece));
                                 }) &&
                    file.commit();
    if (!ok) {
        if (reason)
            *reason = file.errorString();
    } else if (written) {
        *written = file.committedStamp();
    }
    return ok;
}

QByteArray QvrxMindMapWriter::captureUndoState(MindMap *mindMap) {
    return writeMindMap(mindMap, nullptr);
}

namespace {

template <typename Document> Document qvrxDocument() {
    Document doc(cQuorvixRootTagName);
    doc.setDocumentType(cQuorvixRootTagName);
    auto root = doc.rootElement();
    addIntAttribute(root, "doc-version", lastQvrxDocumentVersion);
    addStringAttribute(root, "generator", qvrxGeneratorTypeString(DefaultOSXGeneratorType));
    addStringAttribute(root, "gen-version", QCoreApplication::applicationVersion());
    return doc;
}

} // namespace

XmlDocument QvrxMindMapWriter::createQvrxDocument() {
    return qvrxDocument<XmlDocument>();
}

XmlOutputDocument QvrxMindMapWriter::createQvrxOutputDocument() {
    return qvrxDocument<XmlOutputDocument>();
}

QByteArray QvrxMindMapWriter::getEmptyMindMapData(const QString &guid, const QString &defaultTheme) {
    XmlOutputDocument doc = createQvrxOutputDocument();
    XmlOutputElement meta = doc.rootElement().addChild("mindmap").addChild("meta");
    addStringAttribute(meta.addChild("guid"), "guid", guid);
    XmlOutputElement newMap = meta.addChild("new-map");
    addBoolAttribute(newMap, "add-theme", true);
    addStringAttribute(newMap, "theme-text", defaultTheme);
    return doc.toData(documentWriteOptions(true));
}

QvrxMindMapWriter::ClipboardContent QvrxMindMapWriter::selectionClipboardContent(MindMap *mindMap) {
    ClipboardContent content;
    if (!mindMap)
        return content;
    QvrxMindMapWriter writer(mindMap);
    writer.m_copying = true;
    XmlOutputDocument doc = createQvrxOutputDocument();
    XmlOutputElement selection = doc.rootElement().addChild("selection");
    MindMapElement *focused = mindMap->focusedElement();
    const int type = focused ? focused->elementType() : ElementTypeNone;
    if (focused)
        focused->collectReferencedImages(content.imageKeys);
    addStringAttribute(selection, "type", elementTypeToString(type));
    const QList<MindMapElementPtr> selected = mindMap->selection();
    switch (type) {
    case ElementTypeNode: {
        // The selected topics none of whose ancestors is selected, each with its branch.
        for (const MindMapElementPtr &element : selected) {
            if (element->elementType() != ElementTypeNode)
                continue;
            auto *node = static_cast<MindMapNode *>(element.get());
            bool underSelected = false;
            for (MindMapNode *p = node->parent(); p && !underSelected; p = p->parent())
                underSelected = p->isSelected();
            if (!underSelected)
                writer.collectBranch(node);
        }
        writer.buildNodeIndexMap();
        // The pictures of everything written: the topics, their lines and the cross links
        // between copied topics.
        for (MindMapNode *node : std::as_const(writer.m_nodes)) {
            node->collectReferencedImages(content.imageKeys);
            node->parentRelation()->collectReferencedImages(content.imageKeys);
        }
        for (const CrossLinkPtr &link : mindMap->crossLinks())
            if (writer.indexOfNode(link->sourceNode()) >= 0 && writer.indexOfNode(link->targetNode()) >= 0)
                link->collectReferencedImages(content.imageKeys);
        writer.writeNodes(selection);
        writer.writeCrossLinks(selection);
        writer.writeNodeGroups(selection);
        content.plainText = static_cast<MindMapNode *>(focused)->textAsPlainText();
        break;
    }
    case ElementTypeText:
        for (const MindMapElementPtr &element : selected)
            if (element->elementType() == ElementTypeText)
                writer.writeText(selection, static_cast<MindMapText *>(element.get()));
        content.plainText = static_cast<MindMapText *>(focused)->textAsPlainText();
        break;
    case ElementTypeImage:
        for (const MindMapElementPtr &element : selected)
            if (element->elementType() == ElementTypeImage) {
                writer.writeCustomImage(selection, static_cast<MindMapImage *>(element.get()));
                element->collectReferencedImages(content.imageKeys);
            }
        content.plainText = QStringLiteral("");
        break;
    default:
        content.plainText = QStringLiteral("");
        break;
    }
    content.data = doc.toData(documentWriteOptions(false));
    return content;
}

void QvrxMindMapWriter::copySelectionToClipboard(MindMap *mindMap) {
    const ClipboardContent content = selectionClipboardContent(mindMap);
    if (content.data.isEmpty())
        return;
    Pasteboard::generalPasteboard().setContents(
        {{MindMapPasteboardType, content.data}, {PasteboardTypeString, content.plainText.toUtf8()}});
    // The clipboard store exists once the application set up its stores.
    const std::shared_ptr<CustomImageStore> clipboard =
        CustomImageStore::hasLocalImageStore() ? CustomImageStore::clipboardImageStore() : nullptr;
    if (clipboard && mindMap->imageStore() && clipboard != mindMap->imageStore()) {
        clipboard->deleteAllImages();
        clipboard->copyImages(QStringList(content.imageKeys.cbegin(), content.imageKeys.cend()),
                              mindMap->imageStore().get());
    }
}

// ---- the document -------------------------------------------------------------

void QvrxMindMapWriter::collectBranch(MindMapNode *root) {
    // Pre-order, as MindMapNode::collectNodeAndChildrenInArray, each topic's parent noted as it
    // is reached: the parent of every topic but the root is already in the list.
    struct Pending {
        MindMapNode *node;
        qint64 parent;
    };
    std::vector<Pending> stack{{root, kParentLookedUp}};
    if (root->parent())
        ++m_parentsLookedUp;
    while (!stack.empty()) {
        // The next topics are the last ones in the list: each is asked for ahead.
        askAheadOfVisit<TopicWalkReads::Tree>(0, qsizetype(stack.size()), [&stack](qsizetype step) {
            return stack[stack.size() - 1 - size_t(step)].node;
        });
        const Pending next = stack.back();
        stack.pop_back();
        const qint64 index = m_nodes.size();
        m_nodes.append(next.node);
        m_parentIndexes.push_back(next.parent);
        const auto &children = next.node->children();
        for (qsizetype i = children.size() - 1; i >= 0; --i)
            stack.push_back({children.at(i).get(), index});
    }
}

void QvrxMindMapWriter::collectHierarchicallyOrderedNodes() {
    m_nodes.clear();
    m_parentIndexes.clear();
    m_parentsLookedUp = 0;
    MindMap *map = mindMap();
    m_parentIndexes.reserve(size_t(map->nodes().size()));
    for (const MindMapNodePtr &theme : map->centralThemes())
        collectBranch(theme.get());
    if (m_nodes.size() == map->nodes().size())
        return;
    // Roots the list of central themes does not hold yet (a map still being built): after them.
    QSet<const MindMapNode *> written(m_nodes.cbegin(), m_nodes.cend());
    for (const MindMapNodePtr &node : map->nodes())
        if (!node->parent() && !written.contains(node.get())) {
            const qsizetype from = m_nodes.size();
            collectBranch(node.get());
            for (qsizetype i = from; i < m_nodes.size(); ++i)
                written.insert(m_nodes.at(i));
        }
}

qint64 QvrxMindMapWriter::parentIndexOf(MindMapNode *node, qint64 id) const {
    const size_t at = size_t(id);
    if (at < m_parentIndexes.size() && m_nodes.at(id) == node && m_parentIndexes[at] != kParentLookedUp)
        return m_parentIndexes[at];
    return indexOfNode(node->parent());
}

namespace {
// So many look-ups by topic, or fewer, scan the topic list instead of a table of every topic.
constexpr qsizetype kScannedLookups = 8;
} // namespace

void QvrxMindMapWriter::buildNodeIndexMap() {
    m_nodeIndexMap.clear();
    // The document looks topics up by pointer only for the main central theme, the selection, the
    // ends of the cross links, the groups' topics and the parents of the branches it starts with.
    // Most maps have few of those: a scan of the list finds them sooner than a table of a large
    // map's every topic is made.
    MindMap *map = mindMap();
    qsizetype lookups = 3 + 2 * map->crossLinks().size() + m_parentsLookedUp;
    for (const NodeGroupPtr &group : map->nodeGroups()) {
        lookups += group->nodes().size();
        if (lookups > kScannedLookups)
            break;
    }
    m_nodeIndexScanned = lookups <= kScannedLookups;
    if (m_nodeIndexScanned)
        return;
    m_nodeIndexMap.reserve(m_nodes.size());
    for (qsizetype i = 0; i < m_nodes.size(); ++i)
        m_nodeIndexMap.insert(m_nodes.at(i), i);
}

qint64 QvrxMindMapWriter::indexOfNode(const MindMapNode *node) const {
    if (!node)
        return -1;
    if (m_numbersCarried) {
        const QList<MindMapNodePtr> &nodes = mindMap()->nodes();
        const qint64 id = node->temporaryId;
        if (id >= 0 && id < nodes.size() && nodes.at(id).get() == node)
            return id;
        m_numberMissed = true;
        return -1;
    }
    if (!m_nodeIndexScanned)
        return m_nodeIndexMap.value(node, -1);
    // Each topic is in the list once.
    const auto found = std::find(m_nodes.cbegin(), m_nodes.cend(), node);
    return found == m_nodes.cend() ? -1 : qint64(found - m_nodes.cbegin());
}

QByteArray QvrxMindMapWriter::writeMindMap() {
    if (mindMap()->nodes().size() < kBuiltByTwoTopics)
        return buildMindMapDocument().toData(documentWriteOptions(true));
    // A large map is built by two threads as a save builds it; its pieces are joined once.
    std::vector<QByteArray> pieces;
    qsizetype size = 0;
    writeBuiltByTwo([&pieces, &size](const QByteArray &piece) {
        pieces.push_back(piece);
        size += piece.size();
        return true;
    });
    if (pieces.size() == 1)
        return pieces.front();
    QByteArray data(size, Qt::Uninitialized);
    char *at = data.data();
    for (const QByteArray &piece : pieces) {
        std::memcpy(at, piece.constData(), size_t(piece.size()));
        at += piece.size();
    }
    return data;
}

XmlOutputDocument QvrxMindMapWriter::buildMindMapDocument() {
    collectHierarchicallyOrderedNodes();
    buildNodeIndexMap();
    return buildDocument(m_nodes.size(), nullptr);
}

namespace {

// Room for the elements of so many topics: a topic takes a few elements, about
// eight attributes and a hundred-odd bytes of them.
void reserveForTopics(XmlOutputDocument &doc, qsizetype topics) {
    doc.reserve(2 * topics + 64, 8 * topics + 256, 128 * topics + 4096);
}

} // namespace

XmlOutputDocument QvrxMindMapWriter::buildDocument(qsizetype topicCount, XmlOutputElement *topics,
                                                   const std::function<std::optional<bool>()> &topicsHoldImages) {
    XmlOutputDocument doc = createQvrxOutputDocument();
    reserveForTopics(doc, topicCount);
    XmlOutputElement mindmap = doc.rootElement().addChild("mindmap");
    // The metadata is written before the topics but filled after them: whether the topics hold
    // pictures may be found meanwhile.
    const XmlOutputElement meta = mindmap.addChild("meta");
    const XmlOutputElement list = writeNodes(mindmap, topicCount);
    if (topics)
        *topics = list;
    writeMetaData(meta, topicsHoldImages ? topicsHoldImages() : std::nullopt);
    writeCrossLinks(mindmap);
    writeNodeGroups(mindmap);
    writeCustomStyleSheet(mindmap);
    return doc;
}

namespace {

// Threads kept for building the later topics of a large document, one for each later builder.
QThreadPool &laterTopicThreads() {
    static QThreadPool *const pool = makeKeptThreadPool(QvrxMindMapWriter::kLaterBuilders, 60 * 1000);
    return *pool;
}

// The caller's share of the topics, in percent: it also builds and writes the
// rest of the document and hands every piece on.
constexpr qsizetype kEarlierTopicsShare = 20;

// The later topics go in runs, several for each kept thread: whichever thread is free takes
// the next run, and the caller, once its own share is written, takes every run no thread has
// taken yet rather than waiting, so a busy machine that leaves the kept threads waiting does
// not leave the caller waiting.
constexpr int kRunsPerLaterBuilder = 8;

// The level of a topic element in the document: under the root, "mindmap" and "topics".
constexpr int kTopicLevel = 3;

// The runs of the later topics, taken in order by the threads that build them.
struct LaterTopicRuns {
    explicit LaterTopicRuns(int count) : built(size_t(count)) {
        for (auto &run : built)
            run = std::make_shared<HandedOverPieces>();
    }
    // The next run nobody has taken; past the last once all are taken.
    std::atomic<int> next{0};
    std::vector<std::shared_ptr<HandedOverPieces>> built;

    int count() const { return int(built.size()); }
    // Takes the run if nobody has: true when the caller is to build it.
    bool take(int run) {
        int expected = run;
        return next.compare_exchange_strong(expected, run + 1);
    }
};

// Whether any topic of the map holds a picture, asked in chunks of its topics taken in order by
// whichever thread is free: the kept threads take them first, and the caller, once its own topics
// are built, takes every chunk nobody has taken yet and waits for the others.
struct TopicImageCheck {
    static constexpr int kChunks = 16;

    explicit TopicImageCheck(const QList<MindMapNodePtr> &topics) : topics(topics) {}
    // Checks chunks until none is left; the map's topics are read only meanwhile.
    void checkChunks() {
        for (int chunk = next++; chunk < kChunks; chunk = next++) {
            const qsizetype from = topics.size() * chunk / kChunks;
            const qsizetype to = topics.size() * (chunk + 1) / kChunks;
            const auto at = [this, from](qsizetype step) { return topics.at(from + step).get(); };
            for (qsizetype i = from; i < to && !found.load(std::memory_order_relaxed); ++i) {
                askAheadOfVisit<TopicWalkReads::TopicAndLine>(i - from, to - from, at);
                if (topicHoldsImages(topics.at(i).get()))
                    found = true;
            }
            checked.count_down();
        }
    }
    bool answer() {
        checkChunks();
        checked.wait();
        return found;
    }

    const QList<MindMapNodePtr> &topics;
    std::atomic<int> next{0};
    std::atomic<bool> found{false};
    std::latch checked{kChunks};
};

// The kept threads' part of one write: the picture check, begun at once, then the runs of the
// later topics, once the caller has collected the topics and made them (none: no runs).
struct LaterWork {
    explicit LaterWork(const QList<MindMapNodePtr> &topics) : images(topics) {}

    void runOnKeptThread() {
        images.checkChunks();
        collected.wait();
        if (!runs)
            return;
        for (int run = runs->next++; run < runs->count(); run = runs->next++)
            runs->built[size_t(run)]->handOver(buildRun(run));
    }

    TopicImageCheck images;
    std::latch collected{1};
    std::shared_ptr<LaterTopicRuns> runs;
    std::function<std::vector<QByteArray>(int)> buildRun;
};

} // namespace

bool QvrxMindMapWriter::writeBuiltByTwo(const XmlOutputDocument::ChunkSink &sink) {
    const XmlWriteOptions options = documentWriteOptions(true);
    // Whether the topics hold pictures is asked for the metadata, which comes first: the kept
    // threads find it while this one collects the topics and builds its own. A kept thread then
    // builds runs until none is left; this writer is used only while it builds one, and the map's
    // topics only while it checks them (this thread waits for every chunk before it writes).
    auto later = std::make_shared<LaterWork>(mindMap()->nodes());
    for (int builder = 0; builder < kLaterBuilders; ++builder)
        laterTopicThreads().tryStart([later] { later->runOnKeptThread(); });
    const auto topicsHoldImages = [&later]() -> std::optional<bool> { return later->images.answer(); };
    collectHierarchicallyOrderedNodes();
    buildNodeIndexMap();
    const qsizetype count = m_nodes.size();
    const int runCount = kLaterBuilders * kRunsPerLaterBuilder;
    if (count < 2 * runCount) {
        later->collected.count_down();
        return buildDocument(count, nullptr, topicsHoldImages).write(sink, options);
    }
    const qsizetype first = qMax<qsizetype>(1, count * kEarlierTopicsShare / 100);
    // Every builder only reads the map, the topic list and the index, as this thread does.
    auto runs = std::make_shared<LaterTopicRuns>(runCount);
    const auto buildRun = [this, first, count, runCount, options](int run) {
        const qsizetype from = first + (count - first) * run / runCount;
        const qsizetype to = first + (count - first) * (run + 1) / runCount;
        std::vector<QByteArray> written;
        {
            XmlOutputDocument topics("topics");
            reserveForTopics(topics, to - from);
            writeNodeRange(topics.rootElement(), from, to);
            topics.writeRootChildren(
                [&written](const QByteArray &piece) {
                    written.push_back(piece);
                    return true;
                },
                options, kTopicLevel);
        }
        return written;
    };
    later->runs = runs;
    later->buildRun = buildRun;
    later->collected.count_down();
    XmlOutputElement topics;
    const XmlOutputDocument doc = buildDocument(first, &topics, topicsHoldImages);
    const bool ok = doc.writeWithInsert(sink, options, topics, [&runs, &buildRun, &sink] {
        for (int run = 0; run < runs->count(); ++run) {
            HandedOverPieces &built = *runs->built[size_t(run)];
            if (runs->take(run))
                built.handOver(buildRun(run));
            // While a kept thread builds this run, build the next ones nobody has taken yet.
            while (!built.isFinished()) {
                const int ahead = runs->next++;
                if (ahead >= runs->count())
                    break;
                runs->built[size_t(ahead)]->handOver(buildRun(ahead));
            }
            built.waitUntilFinished();
            for (const QByteArray &piece : built.pieces())
                if (!sink(piece))
                    return false;
        }
        return true;
    });
    // Runs a kept thread took use this writer: they are done before the writer goes, whatever
    // happened. Runs nobody took are taken from the threads now, so they are never built.
    const int taken = qMin(runs->next.exchange(runs->count()), runs->count());
    for (int run = 0; run < taken; ++run)
        runs->built[size_t(run)]->waitUntilFinished();
    return ok;
}

void QvrxMindMapWriter::writeMetaData(XmlOutputElement meta, std::optional<bool> topicsHoldImages) {
    MindMap *map = mindMap();
    addStringAttribute(meta.addChild("guid"), "guid", map->documentInformation().guid());
    XmlOutputElement title = meta.addChild("title");
    addStringAttribute(title, "text",
                       formatLineBreaks(map->hasCustomTitle() ? map->customTitle() : map->title()));
    if (map->hasCustomTitle())
        addBoolAttribute(title, "customized", true);
    if (mapContainsImages(map, topicsHoldImages))
        addBoolAttribute(meta.addChild("images"), "containsImages", true);
    writeMapStyle(meta);
    addStringAttribute(meta.addChild("auto-numbering"), "style",
                       autoNumberStyleToStr(map->autoNumberStyle()));
    writeViewState(meta);
    if (MindMapNode *main = map->mainCentralTheme())
        addIntAttribute(meta.addChild("main-centraltheme"), "id", indexOfNode(main));
}

void QvrxMindMapWriter::writeViewState(XmlOutputElement meta) {
    XmlOutputElement scroll = meta.addChild("scrollstate");
    const MindMapEditorScrollState *state = mindMap()->getEditorScrollState();
    addIntAttribute(scroll, "zoom", state->zoomPercentage());
    if (state->offsetValid()) {
        addFloatAttribute(scroll, "x", state->offset().x());
        addFloatAttribute(scroll, "y", state->offset().y());
    }
    writeSelectedElement(meta);
}

void QvrxMindMapWriter::writeSelectedElement(XmlOutputElement meta) {
    SelectionParcel parcel;
    QvrxSelectionParcelWriter parcelWriter(&parcel, this);
    parcelWriter.capture();
    if (parcel.elementType == ElementTypeNone)
        return;
    XmlOutputElement element = meta.addChild("selection");
    addStringAttribute(element, "guid", parcel.elementGuid());
    addStringAttribute(element, "type", elementTypeToString(parcel.elementType));
    if (parcel.childIndex >= 0 && parcel.childSelection) {
        addStringAttribute(element, "container-type", elementTypeToString(parcel.containerType));
        addIntAttribute(element, "child-index", parcel.childIndex);
        addIntAttribute(element, "image", parcel.childIndex);
    }
    if (parcel.sourceId >= 0)
        addIntAttribute(element, "source", parcel.sourceId);
    if (parcel.nodeId >= 0)
        addIntAttribute(element, "id", parcel.nodeId);
}

void QvrxMindMapWriter::writeMapStyle(XmlOutputElement meta) {
    MindMap *map = mindMap();
    XmlOutputElement style = meta.addChild("style");
    if (map->styleSheet())
        addStringAttribute(style, "key", map->styleSheet()->styleKeyName());
    writeMindMapStyle(map->style().get(), style);
}

namespace {

// Copies an element built in a document tree, its attributes in order and its
// children, into the write-only document.
void copyElement(XmlOutputElement target, const XmlElement &source) {
    for (const XmlAttribute &attribute : source.attributes())
        target.setAttribute(attribute.name.toUtf8(), attribute.value);
    for (const XmlChildNode &child : source.childNodes()) {
        if (child.element)
            copyElement(target.addChild(child.element.name().toUtf8()), child.element);
        else
            target.addText(child.text);
    }
}

} // namespace

void QvrxMindMapWriter::writeCustomStyleSheet(XmlOutputElement mindmapElement) {
    const auto *sheet = dynamic_cast<const CustomStyleSheet *>(mindMap()->styleSheet().get());
    if (!sheet || !sheet->isCustomStyle())
        return;
    // The sheet writes itself into a document tree of its own; the map's
    // document takes a copy.
    XmlDocument scratch("stylesheet");
    sheet->saveToXmlElement(scratch.rootElement());
    copyElement(mindmapElement.addChild("stylesheet"), scratch.rootElement());
}

XmlOutputElement QvrxMindMapWriter::writeNodes(XmlOutputElement parent, qsizetype count) {
    XmlOutputElement topics = parent.addChild("topics");
    writeNodeRange(topics, 0, count < 0 ? m_nodes.size() : qMin(count, m_nodes.size()));
    return topics;
}

void QvrxMindMapWriter::writeNodeRange(XmlOutputElement topics, qsizetype from, qsizetype to) {
    const auto at = [this, from](qsizetype step) { return m_nodes.at(from + step); };
    for (qsizetype step = 0; step < to - from; ++step) {
        askAheadOfVisit<TopicWalkReads::TopicAndLine>(step, to - from, at);
        writeNode(topics, m_nodes.at(from + step), from + step);
    }
}

void QvrxMindMapWriter::writeNode(XmlOutputElement topics, MindMapNode *node, qint64 id) {
    XmlOutputElement topic = topics.addChild("topic");
    addIntAttribute(topic, "id", id);
    addIntAttribute(topic, "parent", parentIndexOf(node, id));
    if (m_copying)
        addIntAttribute(topic, "original-level", node->nodeLevel());
    addStringAttribute(topic, "guid", node->storedGuid());
    addFloatAttribute(topic, "x", node->location().x());
    addFloatAttribute(topic, "y", node->location().y());
    const int mode = node->layoutMode();
    if (mode != LayoutFree) {
        addStringAttribute(topic, "layout", layoutModeToString(mode));
        const int direction1 = NodeLayoutParams(node).getLayoutDirection1();
        if (direction1 != defaultLayoutDirection1(mode))
            addStringAttribute(topic, "layout-direction", layoutDirection1ToString(direction1));
    }
    const NodeStyle *style = node->style();
    const bool customColors = style && (style->isPropCustomized(NodeStyle::FillColorBit) ||
                                        style->isPropCustomized(NodeStyle::StrokeColorBit));
    if (node->paletteInfo() != paletteInfoStyleSheetDefault || customColors) {
        addIntAttribute(topic, "palette", node->paletteInfo());
        addIntAttribute(topic, "colorinfo", customColors ? -1 : node->paletteInfo());
    }
    if (NodeIcon *icon = node->icon()) {
        addStringAttribute(topic, "icon", node->iconName());
        if (icon->customScale() != NoIconCustomScale)
            addFloatAttribute(topic, "icon-scale", icon->customScale());
    }
    if (node->collapsed())
        addBoolAttribute(topic, "collapsed", true);
    if (node->outlineCollapsed())
        addBoolAttribute(topic, "outline-collapsed", true);
    if (node->isHidden())
        addBoolAttribute(topic, "hidden", true);
    if (node->showCheckbox()) {
        addStringAttribute(topic, "checkbox-mode", checkboxModeToString(node->checkboxMode()));
        if (node->checkboxMode() != CheckboxRollUpProgress)
            addIntAttribute(topic, "progress", node->progress());
        addBoolAttribute(topic, "checkbox", true);
        if (node->checkedState())
            addBoolAttribute(topic, "checked", true);
    }
    if (node->hasDate())
        addStringAttribute(topic, "date", dateToString(node->date()));
    if (!node->text().isEmpty())
        addStringAttribute(topic, "text", formatLineBreaks(node->text()));
    if (node->textFormat() != TextFormatMarkdown)
        addStringAttribute(topic, "textfmt", textFormatToString(node->textFormat()));

    if (mode != LayoutFree) {
        XmlOutputElement layout = topic.addChild("layout");
        addStringAttribute(layout, "mode", layoutModeToString(mode));
        addStringAttribute(layout, "direction", layoutDirection2ToString(node->layoutDirection()));
        addStringAttribute(layout, "flow", layoutFlowToString(int(node->layoutFlow())));
    }
    writeNodeStyle(style, topic, "style");
    if (customColors) {
        setColor(topic, style->fillColor(), "fillcolor");
        setColor(topic, style->strokeColor(), "strokecolor");
    }
    if (NodeHullStyle *hull = node->hullStyle()) {
        XmlOutputElement element = topic.addChild("hull");
        addBoolAttribute(element, "visible", true);
        if (hull->customColor())
            setColor(element, hull->fillColor(), "fillcolor");
    }
    if (EmbeddedImage *image = node->embeddedImage()) {
        XmlOutputElement element = topic.addChild("embedded-image");
        addStringAttribute(element, "name", image->embeddedHash());
        addExactFloatAttribute(element, "scale", image->scale());
        writeImageSource(element, image->imageSource());
    }
    writeParentRelation(topic, node->parentRelation());
    if (const DiagramLink *link = node->diagramLink())
        writeLink(topic, link);
    if (node->hasVoiceMemo())
        addStringAttribute(topic.addChild("voice-memo"), "link", node->voiceMemo());
    writeContainedElements(topic, node);
    if (node->hasCustomImages()) {
        XmlOutputElement images = topic.addChild("images");
        for (const ContainedElementPtr &element : node->containedElements())
            if (element->elementType() == ElementTypeImage)
                writeCustomImage(images, static_cast<MindMapImage *>(element.get()));
    }
    if (node->hasNote()) {
        XmlOutputElement note = topic.addChild("note", node->note());
        if (node->noteFormat() != TextFormatPlain)
            addStringAttribute(note, "textfmt", textFormatToString(node->noteFormat()));
    }
}

void QvrxMindMapWriter::writeParentRelation(XmlOutputElement topicElement, MindMapRelation *relation) {
    if (!relation)
        return;
    const RelationStyle *style = relation->style();
    if (!relation->hasContainedElements() && !(style && style->isStored()) && !relation->hasGuid() &&
        !relation->hasCustomPath())
        return;
    XmlOutputElement element = topicElement.addChild("parent-relation");
    addStringAttribute(element, "guid", relation->storedGuid());
    writeRelationStyle(style, element, "style");
    writeRelationCustomPath(relation, element);
    writeContainedElements(element, relation);
}

void QvrxMindMapWriter::writeCrossLinks(XmlOutputElement parent) {
    XmlOutputElement relations = parent.addChild("relations");
    for (const CrossLinkPtr &link : mindMap()->crossLinks()) {
        const qint64 source = indexOfNode(link->sourceNode());
        const qint64 target = indexOfNode(link->targetNode());
        if (source < 0 || target < 0)
            continue;
        XmlOutputElement element = relations.addChild("relation");
        addStringAttribute(element, "guid", link->storedGuid());
        addIntAttribute(element, "source", source);
        addIntAttribute(element, "target", target);
        if (link->asHierarchy())
            addBoolAttribute(element, "asHierarchy", true);
        writeRelationStyle(link->style(), element, "style");
        writeRelationCustomPath(link.get(), element);
        writeContainedElements(element, link.get());
    }
}

void QvrxMindMapWriter::writeRelationCustomPath(MindMapRelation *relation, XmlOutputElement relationElement) {
    if (!relation->hasCustomPath())
        return;
    XmlOutputElement point = relationElement.addChild("path").addChild("custom-point");
    const QPointF offset = relation->relationPath().customOffset();
    addFloatAttribute(point, "x", offset.x());
    addFloatAttribute(point, "y", offset.y());
}

void QvrxMindMapWriter::writeCustomImage(XmlOutputElement parent, MindMapImage *image) {
    XmlOutputElement element = parent.addChild("image");
    addStringAttribute(element, "guid", image->storedGuid());
    addStringAttribute(element, "name", image->imageHash());
    addStringAttribute(element, "thumbnail", image->thumbnailHash());
    addFloatAttribute(element, "x", image->relLocation().x());
    addFloatAttribute(element, "y", image->relLocation().y());
    addExactFloatAttribute(element, "scale", image->scale());
    addFloatAttribute(element, "angle", image->angle());
    if (image->positionLocked())
        addBoolAttribute(element, "position-locked", true);
    if (!image->imageLink().isEmpty())
        addStringAttribute(element.addChild("link"), "urllink", image->imageLink());
    if (const ImageSource *source = image->imageSource())
        writeImageSource(element, *source);
}

void QvrxMindMapWriter::writeText(XmlOutputElement parent, MindMapText *text) {
    XmlOutputElement element = parent.addChild("text");
    addStringAttribute(element, "guid", text->storedGuid());
    addFloatAttribute(element, "x", text->relLocation().x());
    addFloatAttribute(element, "y", text->relLocation().y());
    XmlOutputElement note = element.addChild("note", text->text());
    if (text->textFormat() != TextFormatMarkdown)
        addStringAttribute(note, "textfmt", textFormatToString(text->textFormat()));
    writeTextStyle(text->style(), element, "style");
}

void QvrxMindMapWriter::writeContainedElements(XmlOutputElement element, CompositeElement *container) {
    if (!container->hasContainedElements())
        return;
    XmlOutputElement children = element.addChild("children");
    for (const ContainedElementPtr &contained : container->containedElements()) {
        if (contained->elementType() == ElementTypeText)
            writeText(children, static_cast<MindMapText *>(contained.get()));
        else if (contained->elementType() == ElementTypeImage)
            writeCustomImage(children, static_cast<MindMapImage *>(contained.get()));
    }
}

bool QvrxMindMapWriter::isGroupStored(const NodeGroup *group) const {
    for (const MindMapNode *node : group->nodes())
        if (indexOfNode(node) >= 0)
            return true;
    return false;
}

void QvrxMindMapWriter::writeNodeGroups(XmlOutputElement parent) {
    XmlOutputElement groups = parent.addChild("node-groups");
    for (const NodeGroupPtr &group : mindMap()->nodeGroups()) {
        if (group->nodes().isEmpty() || (m_copying && !isGroupStored(group.get())))
            continue;
        XmlOutputElement element = groups.addChild("node-group");
        addStringAttribute(element, "guid", group->storedGuid());
        writeNodeGroupStyle(group->style(), element.addChild("style"));
        XmlOutputElement topics = element.addChild("topics");
        for (const MindMapNode *node : group->nodes()) {
            const qint64 index = indexOfNode(node);
            if (index >= 0)
                addIntAttribute(topics.addChild("topic"), "id", index);
        }
    }
}

// ---- the undo snapshot written in parts ---------------------------------------

namespace {

// The bytes of the view state in a written map document: from the start of the line of the scroll
// state to the start of the line of the element after the selection. Element names appear
// unescaped only as elements, and the metadata comes first, so the first ones found are its own.
std::pair<qsizetype, qsizetype> viewStateSpan(const QByteArray &bytes) {
    qsizetype start = bytes.indexOf("<scrollstate");
    if (start < 0)
        return {-1, -1};
    qsizetype end = bytes.indexOf("<main-centraltheme", start);
    const qsizetype metaEnd = bytes.indexOf("</meta>", start);
    if (end < 0 || (metaEnd >= 0 && metaEnd < end))
        end = metaEnd;
    if (end < 0)
        return {-1, -1};
    auto lineStart = [&bytes](qsizetype at) {
        while (at > 0 && (bytes.at(at - 1) == ' ' || bytes.at(at - 1) == '\t'))
            --at;
        return at;
    };
    return {lineStart(start), lineStart(end)};
}

} // namespace

QvrxUndoStateCapture::QvrxUndoStateCapture(MindMap *map)
    : m_pinned(map->nodes()), m_writer(std::make_unique<QvrxMindMapWriter>(map)) {
    m_writer->collectHierarchicallyOrderedNodes();
    m_writer->buildNodeIndexMap();
    m_document = std::make_unique<XmlOutputDocument>(QvrxMindMapWriter::createQvrxOutputDocument());
    reserveForTopics(*m_document, m_writer->m_nodes.size());
    m_mindmap = std::make_unique<XmlOutputElement>(m_document->rootElement().addChild("mindmap"));
    m_writer->writeMetaData(m_mindmap->addChild("meta"));
    m_topics = std::make_unique<XmlOutputElement>(m_mindmap->addChild("topics"));
}

QvrxUndoStateCapture::~QvrxUndoStateCapture() = default;

std::unique_ptr<QvrxUndoStateCapture> QvrxUndoStateCapture::ofMapReadFrom(MindMap *map, const QByteArray &snapshot,
                                                                          bool putBack) {
    const auto [start, end] = viewStateSpan(snapshot);
    if (!map || start < 0)
        return nullptr;
    std::unique_ptr<QvrxUndoStateCapture> capture(new QvrxUndoStateCapture(map, snapshot));
    capture->m_viewStart = start;
    capture->m_viewEnd = end;
    capture->m_putBack = putBack;
    return capture;
}

QvrxUndoStateCapture::QvrxUndoStateCapture(MindMap *map, const QByteArray &snapshot)
    : m_writer(std::make_unique<QvrxMindMapWriter>(map)), m_bytes(snapshot),
      // Whoever read the map from these bytes may still hold them: every hand-out is a copy.
      m_handedOut(true), m_readFrom(true) {}

bool QvrxUndoStateCapture::captureSome(qsizetype topics) {
    if (!m_document)
        return true;
    const QList<MindMapNode *> &nodes = m_writer->m_nodes;
    const qsizetype end = topics >= nodes.size() - m_next ? nodes.size() : m_next + topics;
    for (; m_next < end; ++m_next)
        m_writer->writeNode(*m_topics, nodes.at(m_next), m_next);
    if (m_next < nodes.size())
        return false;
    m_writer->writeCrossLinks(*m_mindmap);
    m_writer->writeNodeGroups(*m_mindmap);
    m_writer->writeCustomStyleSheet(*m_mindmap);
    m_bytes = m_document->toData(documentWriteOptions(true));
    m_topics.reset();
    m_mindmap.reset();
    m_document.reset();
    std::tie(m_viewStart, m_viewEnd) = viewStateSpan(m_bytes);
    return true;
}

QByteArray QvrxUndoStateCapture::viewStateBytes() {
    auto write = [this] {
        XmlOutputDocument doc = QvrxMindMapWriter::createQvrxOutputDocument();
        XmlOutputElement meta = doc.rootElement().addChild("mindmap").addChild("meta");
        m_writer->writeViewState(meta);
        meta.addChild("main-centraltheme");
        return doc.toData(documentWriteOptions(true));
    };
    QByteArray bytes;
    if (m_readFrom) {
        // The selection names its topic by number, as the topics stand now. Topics put back carry
        // their numbers in document order, which hold while the map stays as it was read (or this
        // capture would not serve); any topic found otherwise has them all numbered again.
        m_writer->m_numbersCarried = m_putBack;
        m_writer->m_numberMissed = false;
        if (m_putBack)
            bytes = write();
        m_writer->m_numbersCarried = false;
        if (!m_putBack || m_writer->m_numberMissed) {
            m_writer->collectHierarchicallyOrderedNodes();
            m_writer->buildNodeIndexMap();
            bytes = write();
        }
    } else {
        bytes = write();
    }
    const auto [start, end] = viewStateSpan(bytes);
    return start < 0 ? QByteArray() : bytes.mid(start, end - start);
}

void QvrxUndoStateCapture::completeBytes() {
    if (m_document)
        captureSome(std::numeric_limits<qsizetype>::max());
    if (m_viewStart >= 0) {
        const QByteArray view = viewStateBytes();
        const QByteArrayView was(m_bytes.constData() + m_viewStart, m_viewEnd - m_viewStart);
        if (!view.isNull() && was != QByteArrayView(view)) {
            QByteArray spliced;
            spliced.reserve(m_bytes.size() - was.size() + view.size());
            spliced.append(m_bytes.constData(), m_viewStart);
            spliced.append(view);
            spliced.append(m_bytes.constData() + m_viewEnd, m_bytes.size() - m_viewEnd);
            m_bytes = spliced;
            m_viewEnd = m_viewStart + view.size();
            m_handedOut = false;
        }
    }
}

QByteArray QvrxUndoStateCapture::snapshot() {
    completeBytes();
    // Snapshots are told apart by identity (a gesture's token): every one handed out is its own.
    if (m_handedOut)
        return QByteArray(m_bytes.constData(), m_bytes.size());
    m_handedOut = true;
    return m_bytes;
}

QByteArray QvrxUndoStateCapture::stepSnapshot() {
    completeBytes();
    // An undo step's bytes are never compared by identity: those already handed out (or read
    // from) serve again. A gesture's token taken later is still a copy of its own.
    m_handedOut = true;
    return m_bytes;
}

} // namespace quorvix
