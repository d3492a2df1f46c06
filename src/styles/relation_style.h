/*
 * Declares the style of a connecting line, whose properties are either customised here or
 * inherited from a parent that may answer differently per level. Getters with a level argument do
 * the resolving; the short ones without it ask at m_level, so the level must be set before their
 * results are meaningful under a leveled parent.
 */
#pragma once

#include "styles/parented_style.h"
#include "styles/relation_style_base.h"

namespace quorvix {

// One line's style (or one level of a leveled line style).
class RelationStyle : public ParentedStyle<RelationStyleBase, RelationStyleBase> {
public:
    // Each property has its own power of two, so one mask can hold several: line style and line
    // width together are 1 + 32 = 33.
    enum : CustomizedProps {
        LineStyleBit = 1,
        PathStyleBit = 2,
        SourceArrowBit = 4,
        TargetArrowBit = 8,
        ColorBit = 16,
        LineWidthBit = 32,
    };

    explicit RelationStyle(std::shared_ptr<RelationStyleBase> parent = nullptr);

    using ParentedStyle::setParentStyle;

    qint64 level() const { return m_level; }
    void setLevel(qint64 level);
    // A parent line resolves at its child topic's level minus 1, at least 0.
    void assignNodeLevel(qint64 topicLevel);

    using RelationStyleBase::isPropDefined;
    // False for an uncustomised property without a parent, although its getter still returns a
    // value.
    bool isPropDefined(CustomizedProps bits, qint64 level) const override {
        return definedHereOrByParent(bits, level);
    }
    bool isPropDefined(CustomizedProps bits) const override { return isPropDefined(bits, m_level); }

    bool equals(const RelationStyleBase *other) const override;
    void assign(const RelationStyleBase *other) override;
    void merge(const RelationStyle *other);
    // Back to the initial values without reporting a change; parent and level stay.
    void reset() override;
    void deriveCrossLinkLineStyle(RelationLineStyle parentLineStyle, bool hasDefaultArrow);

    RelationLineStyle getLineStyle(qint64 level) const override;
    double getLineWidth(qint64 level) const override;
    RelationPathStyle getRelationPathStyle(qint64 level) const override;
    RelationArrowStyle getSourceArrowStyle(qint64 level) const override;
    RelationArrowStyle getTargetArrowStyle(qint64 level) const override;
    OptionalColor getColor(qint64 level) const override;

    RelationLineStyle lineStyle() const { return getLineStyle(m_level); }
    void setLineStyle(RelationLineStyle style);
    double lineWidth() const { return getLineWidth(m_level); }
    void setLineWidth(double width);
    RelationPathStyle relationPathStyle() const { return getRelationPathStyle(m_level); }
    void setRelationPathStyle(RelationPathStyle style);
    RelationArrowStyle sourceArrowStyle() const { return getSourceArrowStyle(m_level); }
    void setSourceArrowStyle(RelationArrowStyle style);
    RelationArrowStyle targetArrowStyle() const { return getTargetArrowStyle(m_level); }
    void setTargetArrowStyle(RelationArrowStyle style);
    OptionalColor color() const { return getColor(m_level); }
    void setColor(const OptionalColor &color);
    // Looks at the resolved arrows, so an arrow inherited from the parent counts too.
    bool hasArrows() const { return sourceArrowStyle() != ArrowNone || targetArrowStyle() != ArrowNone; }

    void changeLineStyle(RelationLineStyle style);
    void changePathStyle(RelationPathStyle style);
    void changeSourceArrow(RelationArrowStyle style);
    void changeTargetArrow(RelationArrowStyle style);
    void changeLineWidth(double width);

    static double defaultLineWidth(int lineStyle);

private:
    // These initial values are repeated in reset(), so a change here has to be made there as well.
    RelationLineStyle m_lineStyle = PenCable;
    // Read only while LineWidthBit is set; 0.0 is a placeholder, not a width to draw.
    double m_lineWidth = 0.0;
    RelationPathStyle m_relationPathStyle = PathBezier;
    RelationArrowStyle m_sourceArrowStyle = ArrowNone;
    RelationArrowStyle m_targetArrowStyle = ArrowNone;
    OptionalColor m_color;
    // The level at which the parent is asked; it has no effect on customised values.
    qint64 m_level = 0;
};

} // namespace quorvix
