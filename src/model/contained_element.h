#pragma once

#include "model/mind_map_element.h"

namespace quorvix {

class CompositeElement;

// A free picture or text that lives at an offset from its container's location
// and moves with it.
class ContainedElement : public MindMapElement {
public:
    explicit ContainedElement(CompositeElement *container);

    bool isVisible() const override;
    QPointF location() const override { return absLocation(); }
    void setLocation(const QPointF &point) override { setAbsLocation(point); }
    QPointF absLocation() const;
    void setAbsLocation(const QPointF &point);
    QPointF relLocation() const { return m_relLocation; }
    void setRelLocation(const QPointF &point);
    void assignDefaultLocation();
    bool hitTest(const QPointF &point) override;
    virtual void validateState() {}
    // Whether validateState() has anything to do.
    virtual bool needsValidation() const { return false; }
    void linkToContainer(CompositeElement *container);
    void relinkedToContainer(CompositeElement *container) { m_container = container; }
    void remove();
    qsizetype indexInContainer() const;
    void orderForward();
    void orderBackward();
    CompositeElement *container() const { return m_container; }

private:
    QPointF m_relLocation;
    CompositeElement *m_container = nullptr;
};

} // namespace quorvix
