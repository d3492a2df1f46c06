/*
 * Gives a map element a list of pictures and texts that follow it. The list shares ownership of
 * its entries, while each entry keeps a plain pointer back to its container. An entry forwards its
 * own relinking, removal, reordering and default placement to that container, so a change on
 * either side has to keep the list and the back pointer in step.
 */
#pragma once

#include <QList>

#include "model/mind_map_element.h"

namespace quorvix {

class ContainedElement;
class MindMapNode;
class MindMapImage;
class MindMapText;
using ContainedElementPtr = std::shared_ptr<ContainedElement>;

// An element that holds free pictures and texts pinned to it, in drawing
// order: later entries are drawn on top and hit first.
class CompositeElement : public MindMapElement {
public:
    explicit CompositeElement(MindMap *map);
    ~CompositeElement() override;

    MindMapNode *asNode();
    bool hasContainedElements() const { return !m_containedElements.isEmpty(); }
    bool hasCustomImages() const;
    // ContainedElement::indexInContainer() passes this index on, and answers -1 itself when it has
    // no container.
    qsizetype indexOfContainedElement(const ContainedElement *element) const;
    void containedElementChanged(MindMapElement *element);
    void moveContainedElement(ContainedElement *element, CompositeElement *target);
    void removeContainedElement(ContainedElement *element);
    void removeAllContainedElements();
    void orderContainedElementBackward(ContainedElement *element);
    void orderContainedElementForward(ContainedElement *element);
    ContainedElement *hitTestContainedElements(const QPointF &point);
    QRectF unionContainedElementBounds(const QRectF &rect);
    ContainedElement *findContainedElementWithGuid(const QString &guid) const;
    virtual void assignDefaultLocation(ContainedElement *element);
    void validateContainedElements();
    virtual void textStyleChanged();
    virtual void customImagesChanged(const QString &imageHash, int operation);
    void collectReferencedImages(QSet<QString> &keys) override;
    MindMapImage *addCustomImage(const QString &imageHash, const QString &thumbnailHash);
    MindMapText *addText();
    // Appends an element made elsewhere (the map reader, paste).
    void appendContainedElement(const ContainedElementPtr &element);

    // The reference is to the live list: a caller that adds, removes or reorders entries while
    // looping must loop over a copy.
    const QList<ContainedElementPtr> &containedElements() const { return m_containedElements; }

private:
    QList<ContainedElementPtr> m_containedElements;
};

} // namespace quorvix
