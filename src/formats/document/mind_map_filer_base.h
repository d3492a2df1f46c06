#pragma once

#include <QList>
#include <QPointF>
#include <QtGlobal>

#include "model/mind_map_serializer.h"

namespace quorvix {

class MindMap;
class MindMapNode;
class CrossLink;
class NodeGroup;

// The base of every reader and writer of a map format: the map it works on, and the loading
// operations through which a reader builds a map without undo steps or change signals. Topics are
// tied to their parents, cross links and groups by the temporary ids of the document being read.
class MindMapFilerBase {
public:
    explicit MindMapFilerBase(MindMap *mindMap) : m_mindMap(mindMap) {}
    virtual ~MindMapFilerBase() = default;
    MindMapFilerBase(const MindMapFilerBase &) = delete;
    MindMapFilerBase &operator=(const MindMapFilerBase &) = delete;

    MindMap *mindMap() const { return m_mindMap; }

    void resetIdsForExistingNodes();
    MindMapNode *addNodeLoadingAtLocation(const QPointF &location);
    void nodesLoadedFromIndex(qsizetype index);
    CrossLink *addCrossLinkFromSource(MindMapNode *source, MindMapNode *target);
    NodeGroup *addNodeGroup(const QList<MindMapNode *> &nodes);

    // Links every topic from `firstIndex` of the map's topic list on to the topic its parent id
    // names (first match among ids 0 or more). A link that would close a cycle (a topic under
    // itself or under one of its own descendants) is refused: that topic stays a root.
    void linkLoadedNodesToParents(qsizetype firstIndex);

private:
    MindMap *m_mindMap;
};

// The base of importers of outside formats: the map's import operation (MindMap::importWithImporter)
// calls importMindMap() while the map is loading.
class MindMapImporterBase : public MindMapFilerBase, public MindMapImporterInterface {
public:
    using MindMapFilerBase::MindMapFilerBase;
    bool importMindMap() override { return false; }
};

} // namespace quorvix
