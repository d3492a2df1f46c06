/*
 * Records which element of a map is focused and finds it again, possibly in a rebuilt map.
 * capture() stores a GUID where it may and also a place: the id of an anchor topic, plus a source
 * topic or a child index where needed. restoreSelection() tries the GUID first, then the place,
 * and settles for the anchor topic when a cross link or child cannot be found. Topic ids come from
 * the virtual getNodeId and getNodeOnId, so a parcel must be read with the numbering it was
 * written with.
 */
#include "formats/document/selection_parcel.h"

#include "formats/document/qvrx_mind_map_writer.h"
#include "model/contained_element.h"
#include "model/cross_link.h"
#include "model/mind_map.h"
#include "model/mind_map_relation.h"

namespace quorvix {

namespace {

bool hasStoredGuid(const MindMapElement *element, const QString &guid) {
    return element && element->hasGuid() && element->storedGuid() == guid;
}

MindMapElement *containedWithGuid(const CompositeElement *container, const QString &guid) {
    for (const ContainedElementPtr &element : container->containedElements())
        if (hasStoredGuid(element.get(), guid))
            return element.get();
    return nullptr;
}

} // namespace

// Asks the map's own topic lookup first, then scans each topic's contents and parent line, the
// cross links with their contents, and the groups; the first match wins. The map still holds the
// returned object, so the caller must not delete it.
MindMapElement *findMapElementWithGuid(MindMap *map, const QString &guid) {
    if (!map || guid.isEmpty())
        return nullptr;
    if (MindMapNode *node = map->nodeWithGuid(guid))
        return node;
    for (const MindMapNodePtr &node : map->nodes()) {
        if (MindMapElement *e = containedWithGuid(node.get(), guid))
            return e;
        ParentRelation *relation = node->parentRelation();
        if (hasStoredGuid(relation, guid))
            return relation;
        if (MindMapElement *e = containedWithGuid(relation, guid))
            return e;
    }
    for (const CrossLinkPtr &link : map->crossLinks()) {
        if (hasStoredGuid(link.get(), guid))
            return link.get();
        if (MindMapElement *e = containedWithGuid(link.get(), guid))
            return e;
    }
    for (const NodeGroupPtr &group : map->nodeGroups())
        if (hasStoredGuid(group.get(), guid))
            return group.get();
    return nullptr;
}

// Sets only the fields that apply and resets none, so it expects a fresh parcel. Without a map or
// a focused element the parcel stays as it was.
void SelectionParcelWriter::capture() {
    if (!m_mindMap)
        return;
    MindMapElement *element = m_mindMap->focusedElement();
    if (!element)
        return;
    // A map without unsaved changes is never changed by capturing: no GUID is made then.
    if (element->hasGuid() || m_mindMap->modified())
        m_parcel->setElementGuid(element->guid());
    m_parcel->elementType = element->elementType();
    m_parcel->childSelection =
        m_parcel->elementType == ElementTypeImage || m_parcel->elementType == ElementTypeText;
    MindMapNode *anchor = nullptr;
    switch (m_parcel->elementType) {
    case ElementTypeNode:
        anchor = static_cast<MindMapNode *>(element);
        break;
    case ElementTypeCrossLink: {
        auto *link = static_cast<CrossLink *>(element);
        if (link->sourceNode())
            m_parcel->sourceId = getNodeId(link->sourceNode());
        // A cross link is found again by both its ends: the target serves as anchor and the source
        // goes into sourceId.
        anchor = link->targetNode();
        break;
    }
    case ElementTypeParentRelation:
        anchor = static_cast<ParentRelation *>(element)->targetNode();
        break;
    case ElementTypeImage:
    case ElementTypeText: {
        auto *contained = static_cast<ContainedElement *>(element);
        CompositeElement *container = contained->container();
        if (!container)
            break;
        // The index counts all contained elements of the container, pictures and texts alike, so
        // it holds only while their order stays the same.
        m_parcel->childIndex = container->indexOfContainedElement(contained);
        m_parcel->containerType = container->elementType();
        if (m_parcel->containerType == ElementTypeParentRelation) {
            anchor = static_cast<ParentRelation *>(container)->targetNode();
        } else if (m_parcel->containerType == ElementTypeCrossLink) {
            auto *link = static_cast<CrossLink *>(container);
            if (link->sourceNode())
                m_parcel->sourceId = getNodeId(link->sourceNode());
            anchor = link->targetNode();
        } else {
            anchor = container->asNode();
        }
        break;
    }
    default:
        // For other types no place is recorded. nodeId keeps its -1, and only the GUID can bring
        // the element back.
        return;
    }
    // The info text is the anchor topic's, even when a line, picture or text is selected.
    if (anchor) {
        m_parcel->nodeId = getNodeId(anchor);
        m_parcel->setInfoText(anchor->text());
    }
}

MindMapElement *SelectionParcelReader::restoreSelection() {
    if (!m_mindMap)
        return nullptr;
    if (!m_parcel->elementGuid().isEmpty())
        if (MindMapElement *element = findMapElementWithGuid(m_mindMap, m_parcel->elementGuid()))
            return element;
    // A negative id means that no anchor was recorded or that the anchor had no number.
    if (m_parcel->nodeId < 0)
        return nullptr;
    MindMapNode *anchor = getNodeOnId(m_parcel->nodeId);
    if (!anchor)
        return nullptr;
    switch (m_parcel->elementType) {
    case ElementTypeCrossLink:
        if (CrossLink *link = locateSelectionCrossLink(anchor))
            return link;
        return anchor;
    case ElementTypeParentRelation:
        return anchor->parentRelation();
    case ElementTypeImage:
    case ElementTypeText: {
        CompositeElement *container = nullptr;
        if (m_parcel->containerType == ElementTypeParentRelation)
            container = anchor->parentRelation();
        else if (m_parcel->containerType == ElementTypeCrossLink)
            container = locateSelectionCrossLink(anchor);
        else
            container = anchor;
        // With nodeId 4, sourceId 2 and childIndex 1 in a cross link, the second element of the
        // link between topics 2 and 4 is wanted. If that link now holds one element, 1 >= 1 and
        // topic 4 itself is returned.
        if (!container || m_parcel->childIndex < 0 ||
            m_parcel->childIndex >= container->containedElements().size())
            return anchor;
        return container->containedElements().at(m_parcel->childIndex).get();
    }
    default:
        return anchor;
    }
}

// Accepts the link in either direction, so one that was reversed in the meantime is still found.
// With several links between the same two topics, the first in the map's list is returned.
CrossLink *SelectionParcelReader::locateSelectionCrossLink(MindMapNode *target) {
    if (m_parcel->sourceId < 0)
        return nullptr;
    MindMapNode *source = getNodeOnId(m_parcel->sourceId);
    if (!source)
        return nullptr;
    for (const CrossLinkPtr &link : m_mindMap->crossLinks())
        if ((link->sourceNode() == source && link->targetNode() == target) ||
            (link->sourceNode() == target && link->targetNode() == source))
            return link.get();
    return nullptr;
}

// The id is the index in the map's topic list and is good only while that order is unchanged. A
// topic outside the list gets -1, which restoreSelection treats as no place.
qint64 MindMapSelectionParcelWriter::getNodeId(MindMapNode *node) const {
    const QList<MindMapNodePtr> &nodes = m_mindMap->nodes();
    for (qsizetype i = 0; i < nodes.size(); ++i)
        if (nodes.at(i).get() == node)
            return i;
    return -1;
}

MindMapNode *MindMapSelectionParcelReader::getNodeOnId(qint64 id) const {
    const QList<MindMapNodePtr> &nodes = m_mindMap->nodes();
    return id >= 0 && id < nodes.size() ? nodes.at(id).get() : nullptr;
}

// Taking the map from the writer keeps both on the same topics. The writer is used at once and
// kept as a plain pointer, so it must not be null and must outlive this object.
QvrxSelectionParcelWriter::QvrxSelectionParcelWriter(SelectionParcel *parcel, const QvrxMindMapWriter *writer)
    : SelectionParcelWriter(parcel, writer->mindMap()), m_writer(writer) {}

qint64 QvrxSelectionParcelWriter::getNodeId(MindMapNode *node) const {
    return m_writer->indexOfNode(node);
}

MindMapNode *QvrxSelectionParcelReader::getNodeOnId(qint64 id) const {
    return m_mindMap->findNodeOnId(id);
}

} // namespace quorvix
