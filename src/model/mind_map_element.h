#pragma once

#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>

#include <memory>

#include "base/mind_map_types.h"
#include "base/color.h"

namespace quorvix {

class MindMap;
class ElementStyle;

// The base of everything placed in a map: identity (a GUID made on first use),
// selection and auto-focus flags, a drag scratch offset, the search-match flag
// and a non-owning back pointer to the map.
class MindMapElement : public std::enable_shared_from_this<MindMapElement> {
public:
    explicit MindMapElement(MindMap *map);
    virtual ~MindMapElement();
    MindMapElement(const MindMapElement &) = delete;
    MindMapElement &operator=(const MindMapElement &) = delete;

    virtual ElementType elementType() const { return ElementTypeNone; }
    bool isLinkType() const;

    // The GUID, made (and the map marked modified) on first request.
    QString guid();
    void setGuid(const QString &guid);
    bool hasGuid() const { return !m_guid.isEmpty(); }
    bool hasEqualGuid(const QString &guid) const;
    // The GUID as it is, empty when none was made yet; never makes one.
    const QString &storedGuid() const { return m_guid; }

    virtual bool hitTest(const QPointF &point);
    virtual QRectF bounds();
    virtual QPointF location() const;
    virtual void setLocation(const QPointF &point);
    virtual bool isEditing() const { return false; }
    virtual bool isVisible() const { return true; }
    virtual QString toolTip(const QPointF &point);
    virtual void setColor(const Color &color);
    virtual void clearStyleCustomization() {}
    virtual void clearStyleCustomizationAspects(quint64 /*customizedProps*/) {}
    virtual void applyPreset(ElementStyle * /*style*/) {}
    virtual void collectReferencedImages(QSet<QString> & /*keys*/) {}

    bool isSelected() const { return m_selected; }
    void setIsSelected(bool selected) { m_selected = selected; }
    bool isAutoFocused() const { return m_autoFocused; }
    void setIsAutoFocused(bool focused) { m_autoFocused = focused; }

    MindMap *mindMap() const { return m_mindMap; }
    // Called by the map when it lets go of the element.
    virtual void detachFromMap() { m_mindMap = nullptr; }
    // Called by the map when it takes back an element it let go of and kept (the state an undo or
    // redo replaced): the element belongs to the map again, with no view state of its own, as one
    // just read.
    virtual void rejoinMap(MindMap *map);

    QPointF dragOffset() const { return m_dragOffset; }
    void setDragOffset(const QPointF &offset) { m_dragOffset = offset; }

private:
    // The map first: walks over every topic ask for it, and it then lies on the element's first
    // cache line with the object's own header.
    MindMap *m_mindMap = nullptr;

public:
    bool searchMatch = false;

private:
    bool m_selected = false;
    bool m_autoFocused = false;
    QString m_guid;
    QPointF m_dragOffset;
};

using MindMapElementPtr = std::shared_ptr<MindMapElement>;

} // namespace quorvix
