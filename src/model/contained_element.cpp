/*
 * Places a picture or text relative to its container and passes requests that concern the
 * container's list on to it. Only the offset is stored, so moving the container moves the element
 * without touching it. Without a container the offset is the absolute location, the element is
 * invisible and list requests do nothing.
 */
#include "model/contained_element.h"

#include "model/composite_element.h"
#include "model/mind_map.h"

namespace quorvix {

ContainedElement::ContainedElement(CompositeElement *container)
    : MindMapElement(container ? container->mindMap() : nullptr), m_container(container) {}

bool ContainedElement::isVisible() const {
    return m_container && m_container->isVisible();
}

QPointF ContainedElement::absLocation() const {
    return (m_container ? m_container->location() : QPointF()) + m_relLocation;
}

void ContainedElement::setAbsLocation(const QPointF &point) {
    // With the container at (100, 50), the point (130, 70) is stored as the offset (30, 20);
    // absLocation() adds the two again.
    setRelLocation(point - (m_container ? m_container->location() : QPointF()));
}

void ContainedElement::setRelLocation(const QPointF &point) {
    // Setting the same offset again does not notify the map.
    if (point == m_relLocation)
        return;
    m_relLocation = point;
    if (MindMap *map = mindMap())
        map->elementBoundsChanged(this);
}

void ContainedElement::assignDefaultLocation() {
    validateState();
    if (m_container)
        m_container->assignDefaultLocation(this);
}

bool ContainedElement::hitTest(const QPointF &point) {
    return bounds().contains(point);
}

void ContainedElement::linkToContainer(CompositeElement *container) {
    if (m_container)
        m_container->moveContainedElement(this, container);
}

void ContainedElement::remove() {
    // Kept in a local because the member is cleared before the container is called.
    CompositeElement *former = m_container;
    m_container = nullptr;
    if (former) {
        // The former container finds us by identity; relink is harmless after the pointer is cleared.
        former->removeContainedElement(this);
    }
}

qsizetype ContainedElement::indexInContainer() const {
    return m_container ? m_container->indexOfContainedElement(this) : -1;
}

void ContainedElement::orderForward() {
    if (m_container)
        m_container->orderContainedElementForward(this);
}

void ContainedElement::orderBackward() {
    if (m_container)
        m_container->orderContainedElementBackward(this);
}

} // namespace quorvix
