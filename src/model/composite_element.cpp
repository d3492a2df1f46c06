/*
 * Keeps an ordered list of contained elements and passes queries and change messages on to them.
 * The list order is the stacking order, with the last element in front for hit testing. The
 * elements are held by shared pointer and link back to their container, so that link has to be
 * updated whenever one moves or leaves. Adding a new element, removing, moving or reordering one
 * is reported to the map through containedElementChanged.
 */
#include "model/composite_element.h"

#include "model/contained_element.h"
#include "model/mind_map.h"
#include "model/mind_map_image.h"
#include "model/mind_map_node.h"
#include "model/mind_map_text.h"

namespace quorvix {

CompositeElement::CompositeElement(MindMap *map) : MindMapElement(map) {}

CompositeElement::~CompositeElement() {
    // Someone else may still hold an element, so its link is cleared rather than left pointing at
    // a destroyed container.
    for (const ContainedElementPtr &element : std::as_const(m_containedElements))
        element->relinkedToContainer(nullptr);
}

MindMapNode *CompositeElement::asNode() {
    return elementType() == ElementTypeNode ? static_cast<MindMapNode *>(this) : nullptr;
}

bool CompositeElement::hasCustomImages() const {
    for (const ContainedElementPtr &element : m_containedElements)
        if (element->elementType() == ElementTypeImage)
            return true;
    return false;
}

// Compares by identity and answers -1 for an element that is not in this list, which the callers
// use to ignore foreign elements.
qsizetype CompositeElement::indexOfContainedElement(const ContainedElement *element) const {
    for (qsizetype i = 0; i < m_containedElements.size(); ++i)
        if (m_containedElements.at(i).get() == element)
            return i;
    return -1;
}

// Without a map there is nobody to tell. The element may be null, as it is after a removal.
void CompositeElement::containedElementChanged(MindMapElement *element) {
    if (MindMap *map = mindMap())
        map->elementBoundsChanged(element);
}

void CompositeElement::moveContainedElement(ContainedElement *element, CompositeElement *target) {
    if (!target || target == this || !element)
        return;
    const qsizetype index = indexOfContainedElement(element);
    if (index < 0)
        return;
    // This copy keeps the element alive while it is in neither list.
    const ContainedElementPtr held = m_containedElements.takeAt(index);
    target->m_containedElements.append(held);
    // Relinked first, so that the element already belongs to the target when its default location
    // is assigned.
    held->relinkedToContainer(target);
    held->assignDefaultLocation();
    target->containedElementChanged(held.get());
}

void CompositeElement::removeContainedElement(ContainedElement *element) {
    const qsizetype index = indexOfContainedElement(element);
    if (index < 0)
        return;
    // The copy keeps the element alive until the method returns, even if the list held the last
    // other reference.
    const ContainedElementPtr held = m_containedElements.at(index);
    held->relinkedToContainer(nullptr);
    m_containedElements.removeAt(index);
    containedElementChanged(nullptr);
}

void CompositeElement::removeAllContainedElements() {
    // Taking the last element each time shifts no others. Every removal reports its own change, so
    // three elements give three reports.
    while (!m_containedElements.isEmpty())
        removeContainedElement(m_containedElements.last().get());
}

void CompositeElement::orderContainedElementBackward(ContainedElement *element) {
    const qsizetype index = indexOfContainedElement(element);
    // Covers both an element that is not here (-1) and one already at the back (0).
    if (index <= 0)
        return;
    m_containedElements.move(index, index - 1);
    containedElementChanged(element);
}

void CompositeElement::orderContainedElementForward(ContainedElement *element) {
    const qsizetype index = indexOfContainedElement(element);
    if (index < 0 || index == m_containedElements.size() - 1)
        return;
    m_containedElements.move(index, index + 1);
    containedElementChanged(element);
}

ContainedElement *CompositeElement::hitTestContainedElements(const QPointF &point) {
    // Runs from front to back, so where elements overlap the one on top is found.
    for (qsizetype i = m_containedElements.size() - 1; i >= 0; --i)
        if (m_containedElements.at(i)->hitTest(point))
            return m_containedElements.at(i).get();
    return nullptr;
}

QRectF CompositeElement::unionContainedElementBounds(const QRectF &rect) {
    QRectF result = rect;
    for (const ContainedElementPtr &element : std::as_const(m_containedElements)) {
        const QRectF b = element->bounds();
        // An empty box is left out, as one with height but no width would still stretch the union
        // to its position.
        if (b.isEmpty())
            continue;
        // An empty starting rectangle is replaced, not united, so its position does not count.
        // Otherwise a 10 by 10 box at 0,0 and another at 20,0 give one 30 wide and 10 high.
        result = result.isEmpty() ? b : result.united(b);
    }
    return result;
}

ContainedElement *CompositeElement::findContainedElementWithGuid(const QString &guid) const {
    // Asking hasGuid first keeps elements without a guid from matching, even when an empty one is
    // searched for.
    for (const ContainedElementPtr &element : m_containedElements)
        if (element->hasGuid() && element->storedGuid() == guid)
            return element.get();
    return nullptr;
}

void CompositeElement::assignDefaultLocation(ContainedElement *element) {
    if (element)
        element->setRelLocation(QPointF());
}

void CompositeElement::validateContainedElements() {
    for (const ContainedElementPtr &element : std::as_const(m_containedElements))
        element->validateState();
}

void CompositeElement::textStyleChanged() {
    // The element type is what makes the cast below valid.
    for (const ContainedElementPtr &element : std::as_const(m_containedElements))
        if (element->elementType() == ElementTypeText)
            static_cast<MindMapText *>(element.get())->textStyleChanged();
}

void CompositeElement::customImagesChanged(const QString &imageHash, int operation) {
    for (const ContainedElementPtr &element : std::as_const(m_containedElements))
        if (element->elementType() == ElementTypeImage)
            static_cast<MindMapImage *>(element.get())->customImagesChanged(imageHash, operation);
}

void CompositeElement::collectReferencedImages(QSet<QString> &keys) {
    for (const ContainedElementPtr &element : std::as_const(m_containedElements))
        element->collectReferencedImages(keys);
}

MindMapImage *CompositeElement::addCustomImage(const QString &imageHash, const QString &thumbnailHash) {
    auto image = std::make_shared<MindMapImage>(this, imageHash, thumbnailHash);
    // Appended before the change is reported, so the element is already in the list by then. The
    // returned pointer does not own it.
    m_containedElements.append(image);
    containedElementChanged(image.get());
    return image.get();
}

MindMapText *CompositeElement::addText() {
    auto text = std::make_shared<MindMapText>(this);
    m_containedElements.append(text);
    containedElementChanged(text.get());
    return text.get();
}

// Takes an existing element in at the front and ignores null. It makes no containedElementChanged
// call itself, and it does not take the element out of another container's list;
// moveContainedElement does that.
void CompositeElement::appendContainedElement(const ContainedElementPtr &element) {
    if (!element)
        return;
    m_containedElements.append(element);
    element->relinkedToContainer(this);
}

} // namespace quorvix
