#pragma once

#include "base/value_sets.h"
#include "base/color.h"
#include "styles/element_style.h"

namespace quorvix {

// Line properties as getters that take a level, so that a line style can have
// a single style or a leveled style as parent.
class RelationStyleBase : public ElementStyle {
public:
    using ElementStyle::isPropDefined;

    virtual bool isPropDefined(CustomizedProps, qint64) const { return false; }
    virtual void assign(const RelationStyleBase *) {}
    virtual void reset() {}
    virtual bool equals(const RelationStyleBase *) const { return false; }

    virtual RelationLineStyle getLineStyle(qint64) const { return PenSolidThick; }
    virtual double getLineWidth(qint64) const { return 1.0; }
    virtual RelationPathStyle getRelationPathStyle(qint64) const { return PathBezier; }
    virtual RelationArrowStyle getSourceArrowStyle(qint64) const { return ArrowNone; }
    virtual RelationArrowStyle getTargetArrowStyle(qint64) const { return ArrowNone; }
    virtual OptionalColor getColor(qint64) const { return std::nullopt; }
};

} // namespace quorvix
