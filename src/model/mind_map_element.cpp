/*
 * Keeps an element's identity and its tie to the map, and gives neutral answers for hits, bounds,
 * location and tooltip that subclasses override as needed.
 */
#include "model/mind_map_element.h"

#include "base/data_helpers.h"
#include "model/mind_map.h"

namespace quorvix {

MindMapElement::MindMapElement(MindMap *map) : m_mindMap(map) {}

MindMapElement::~MindMapElement() {
    m_mindMap = nullptr;
}

void MindMapElement::rejoinMap(MindMap *map) {
    // Only the tie to the map and the view state are set anew; the GUID stays, so the element
    // keeps its identity.
    m_mindMap = map;
    m_selected = false;
    m_autoFocused = false;
    m_dragOffset = QPointF();
    searchMatch = false;
}

bool MindMapElement::isLinkType() const {
    const ElementType type = elementType();
    return type == ElementTypeCrossLink || type == ElementTypeParentRelation;
}

QString MindMapElement::guid() {
    if (m_guid.isEmpty()) {
        m_guid = createBase64GUIDString();
        // The new identity is part of the document and has to be saved.
        if (m_mindMap)
            m_mindMap->markModified();
    }
    return m_guid;
}

void MindMapElement::setGuid(const QString &guid) {
    // An empty GUID is stored as none, and the next guid() call makes a new one.
    m_guid = guid.isEmpty() ? QString() : guid;
}

bool MindMapElement::hasEqualGuid(const QString &guid) const {
    // An element without a GUID matches nothing, not even an empty string.
    return !m_guid.isEmpty() && m_guid == guid;
}

bool MindMapElement::hitTest(const QPointF &) {
    return false;
}
QRectF MindMapElement::bounds() {
    return QRectF();
}
QPointF MindMapElement::location() const {
    return QPointF();
}
void MindMapElement::setLocation(const QPointF &) {}
QString MindMapElement::toolTip(const QPointF &) {
    return QString("");
}
void MindMapElement::setColor(const Color &) {}

} // namespace quorvix
