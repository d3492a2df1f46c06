#pragma once

#include "base/value_sets.h"
#include "base/color.h"
#include "styles/element_style.h"

namespace quorvix {

// Topic properties as getters that take the level for which the value is wanted,
// so that a topic style can have a single style or a leveled style as parent.
class NodeStyleBase : public ElementStyle {
public:
    using ElementStyle::isPropDefined;

    virtual bool isPropDefined(CustomizedProps, qint64) const { return false; }
    virtual void assign(const NodeStyleBase *) {}
    virtual void reset() {}
    virtual bool equals(const NodeStyleBase *) const { return false; }

    virtual TextAlignment getAlignment(qint64) const { return AlignCenter; }
    virtual FontStyle getFontStyle(qint64) const { return 0; }
    virtual double getFontScale(qint64) const { return 1.0; }
    virtual OptionalColor getFillColor(qint64) const { return std::nullopt; }
    virtual OptionalColor getStrokeColor(qint64) const { return std::nullopt; }
    virtual OptionalColor getTextColor(qint64) const { return std::nullopt; }
    virtual NodeBorderStyle getBorderStyle(qint64) const { return BorderNone; }
    virtual double getBorderWidth(qint64) const { return 0.0; }
    virtual BorderStrokeStyle getStrokeStyle(qint64) const { return StrokeSolid; }
};

} // namespace quorvix
