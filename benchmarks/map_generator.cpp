/*
 * Fills a map with numbered topics in one of three tree shapes, and writes such a map out in two
 * formats as benchmark input. Texts, extras and starting offsets follow from a topic's number
 * alone, so equal arguments ask for the same map each time. The document path builds in loader
 * mode, then settles themes and layout before writing.
 */
#include "map_generator.h"

#include <QList>

#include "base/value_sets.h"
#include "formats/conversions/mind_map_converter.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "model/mind_map.h"
#include "ratio_report.h"

namespace quorvix::bench {

const char *mapShapeName(MapShape shape) {
    switch (shape) {
    case MapShape::Balanced:
        return "balanced";
    case MapShape::Deep:
        return "deep";
    case MapShape::Wide:
        return "wide";
    }
    return "";
}

namespace {

// Every tenth topic, the root included, carries the extras. The remainder keeps progress within 0
// to 100: topic 100 gets 100, topic 110 gets 9.
void decorate(MindMapNode *node, int index) {
    node->setText(QStringLiteral("Topic %1").arg(index), TextFormatPlain);
    if (index % 10 == 0) {
        node->setNote(QStringLiteral("Note of topic %1\nsecond line").arg(index), TextFormatPlain);
        node->setCheckboxMode(CheckboxProgress);
        node->setProgress(index % 101);
        node->linkToURL(QStringLiteral("https://example.org/%1").arg(index));
    }
}

} // namespace

void generateMap(MindMap &map, MapShape shape, int topicCount, bool asLoader) {
    map.newMindMap(QStringLiteral("0123456789ABCDEF01234567"), false);
    map.beginUpdate();
    MindMapNode *root = map.addNode(nullptr, QPointF(0, 0), asLoader);
    decorate(root, 0);
    // The root counts towards topicCount, and is made even when that is below 1.
    int made = 1;
    auto add = [&](MindMapNode *parent) {
        const QPointF at = parent->location() + QPointF(150, 30 * (made % 7));
        MindMapNode *node = map.addNode(parent, at, asLoader);
        decorate(node, made++);
        return node;
    };
    switch (shape) {
    case MapShape::Balanced: {
        // Breadth first: the root gets topics 1 to 4, topic 1 gets 5 to 8.
        QList<MindMapNode *> queue{root};
        for (qsizetype head = 0; made < topicCount; ++head) {
            MindMapNode *parent = queue.at(head);
            for (int i = 0; i < 4 && made < topicCount; ++i)
                queue.append(add(parent));
        }
        break;
    }
    case MapShape::Deep:
        // Chains of 50 below the root: topics 1 to 50, then 51 to 100; the last may be shorter.
        while (made < topicCount) {
            MindMapNode *node = add(root);
            for (int depth = 1; depth < 50 && made < topicCount; ++depth)
                node = add(node);
        }
        break;
    case MapShape::Wide:
        // A branch and its 999 children make 1,000 topics, so the second branch is topic 1001.
        while (made < topicCount) {
            MindMapNode *branch = add(root);
            for (int i = 1; i < 1000 && made < topicCount; ++i)
                add(branch);
        }
        break;
    }
    // Runs once the whole tree stands, still inside the update.
    if (asLoader) {
        for (const MindMapNodePtr &node : map.nodes())
            node->loaded();
    }
    map.endUpdate();
}

GeneratedDocuments generateDocuments(MapShape shape, int topicCount) {
    MindMap map;
    generateMap(map, shape, topicCount, true);
    map.rethinkCentralThemes();
    for (const MindMapNodePtr &theme : map.centralThemes())
        theme->setDefaultLayoutMode(LayoutStrictHorizontal);
    map.validateElementStates();
    return {QvrxMindMapWriter::writeMindMap(&map), MindMapConverter::exportToFreemind(&map)};
}

bool expectTopics(benchmark::State &state, const MindMap *map, qsizetype topics) {
    // A null map counts as 0 topics, so a failed read does not match a positive count.
    return expectInput(state, "topics", map ? double(map->nodes().size()) : 0, double(topics));
}

} // namespace quorvix::bench
