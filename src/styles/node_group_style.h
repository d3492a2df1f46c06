/*
 * Describes a group border that inherits nothing: getters return the stored fields directly, with
 * no level and no lookup in a parent. The overrides of the customisation methods fit this, as
 * there are no bits that could switch a value off.
 */
#pragma once

#include "base/value_sets.h"
#include "base/color.h"
#include "styles/element_style.h"

namespace quorvix {

// The style of a group border: no parent, every property counts as customised.
class NodeGroupStyle : public ElementStyle {
public:
    static constexpr double cDefaultGroupBorderWidth = 4;
    static constexpr qint64 cDefaultGroupPadding = 4;

    NodeGroupStyle();

    // Setting or clearing bits has no effect, since isPropCustomized answers true for whatever is
    // asked.
    void setCustomizedProps(CustomizedProps) override {}
    bool isPropCustomized(CustomizedProps) const override { return true; }
    void setPropCustomized(CustomizedProps, bool) override {}
    bool isPropDefined(CustomizedProps) const override { return true; }
    bool isStored() const override { return true; }

    void assign(const NodeGroupStyle *other);

    GroupBorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(GroupBorderStyle style);
    BorderStrokeStyle strokeStyle() const { return m_strokeStyle; }
    void setStrokeStyle(BorderStrokeStyle style);
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width);
    Color fillColor() const { return m_fillColor; }
    void setFillColor(const Color &color);
    Color strokeColor() const { return m_strokeColor; }
    void setStrokeColor(const Color &color);
    qint64 padding() const { return m_padding; }
    void setPadding(qint64 padding);

    bool isBorderVisible() const;
    bool isFilled() const;
    // A clear fill with border width 0 qualifies even when the stroke colour is opaque.
    bool isFullyTransparent() const { return !isFilled() && !isBorderVisible(); }

private:
    GroupBorderStyle m_borderStyle = GroupRoundRect;
    BorderStrokeStyle m_strokeStyle = StrokeSolid;
    double m_borderWidth = cDefaultGroupBorderWidth;
    // These two have no initialiser here; the constructor sets them.
    Color m_fillColor, m_strokeColor;
    qint64 m_padding = cDefaultGroupPadding;
};

} // namespace quorvix
