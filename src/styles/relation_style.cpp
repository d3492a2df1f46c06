/*
 * Stores one line's own values and resolves each property against the parent style. The getters
 * return the own value when it is customised or there is no parent, and otherwise ask the parent
 * at the given level. The plain setters store a value without marking it customised, while the
 * change methods are the way for a user's edit and deal with the mark as well. assign, merge and
 * equals work on the customised bits together with the values, and leave parent and level out.
 */
#include "styles/relation_style.h"

#include <QDebug>

#include "styles/style_setter.h"

namespace quorvix {

RelationStyle::RelationStyle(std::shared_ptr<RelationStyleBase> parent) : ParentedStyle(std::move(parent)) {}

void RelationStyle::setLevel(qint64 level) {
    storeAndReport(this, m_level, level);
}

void RelationStyle::assignNodeLevel(qint64 topicLevel) {
    // Topic level 3 gives line level 2; levels 1, 0 and below all give 0.
    setLevel(qMax<qint64>(topicLevel, 1) - 1);
}

// Compares the customised bits and then the own values behind them. Differences in uncustomised
// values, parent or level do not count, so two equal styles may still resolve differently. Null or
// another kind of style is unequal.
bool RelationStyle::equals(const RelationStyleBase *otherBase) const {
    const auto *other = dynamic_cast<const RelationStyle *>(otherBase);
    if (!other || other->customizedProps() != customizedProps())
        return false;
    const CustomizedProps p = customizedProps();
    return !((p & LineStyleBit) && m_lineStyle != other->m_lineStyle) &&
           !((p & LineWidthBit) && m_lineWidth != other->m_lineWidth) &&
           !((p & PathStyleBit) && m_relationPathStyle != other->m_relationPathStyle) &&
           !((p & SourceArrowBit) && m_sourceArrowStyle != other->m_sourceArrowStyle) &&
           !((p & TargetArrowBit) && m_targetArrowStyle != other->m_targetArrowStyle) &&
           !((p & ColorBit) && m_color != other->m_color);
}

// Takes over the bits and the values as the other style resolves them, at its own level and
// through its own parent. An inherited value is thus stored here as well, but with its bit clear
// it stays hidden while this style has a parent.
void RelationStyle::assign(const RelationStyleBase *otherBase) {
    const auto *other = dynamic_cast<const RelationStyle *>(otherBase);
    if (!other) {
        qWarning() << "RelationStyle.assign(nil)";
        return;
    }
    StyleUpdateBatch batch(this);
    setCustomizedProps(other->customizedProps());
    setLineStyle(other->lineStyle());
    setLineWidth(other->lineWidth());
    setRelationPathStyle(other->relationPathStyle());
    setSourceArrowStyle(other->sourceArrowStyle());
    setTargetArrowStyle(other->targetArrowStyle());
    setColor(other->color());
}

// Overlays only what the other style customises. With bits 33 here and 17 there the result is 49:
// line style and colour come from the other, and the line width stays.
void RelationStyle::merge(const RelationStyle *other) {
    if (!other) {
        qWarning() << "RelationStyle.merge(nil)";
        return;
    }
    StyleUpdateBatch batch(this);
    const CustomizedProps p = other->customizedProps();
    setCustomizedProps(customizedProps() | p);
    if (p & LineStyleBit)
        setLineStyle(other->m_lineStyle);
    if (p & LineWidthBit)
        setLineWidth(other->m_lineWidth);
    if (p & PathStyleBit)
        setRelationPathStyle(other->m_relationPathStyle);
    if (p & SourceArrowBit)
        setSourceArrowStyle(other->m_sourceArrowStyle);
    if (p & TargetArrowBit)
        setTargetArrowStyle(other->m_targetArrowStyle);
    if (p & ColorBit)
        setColor(other->m_color);
}

void RelationStyle::reset() {
    // The members are written directly, not through the setters, which would report. A width of
    // 0.0 is not seen by callers: with the bit clear the getter asks the parent or, for PenCable,
    // gives 3.0.
    m_customizedProps = 0;
    m_lineStyle = PenCable;
    m_lineWidth = 0.0;
    m_relationPathStyle = PathBezier;
    m_sourceArrowStyle = ArrowNone;
    m_targetArrowStyle = ArrowNone;
    m_color.reset();
}

// Turns the parent line's style into one for a cross link; styles not listed are taken as they
// are. No property is marked customised, so under a parent the result shows only where the bit is
// already set.
void RelationStyle::deriveCrossLinkLineStyle(RelationLineStyle s, bool hasDefaultArrow) {
    RelationLineStyle derived = s;
    switch (s) {
    case PenCable:
    case PenSolidThick:
    case PenTapered:
    case PenReverseTapered:
    case PenAutoTapered:
        derived = PenWideCable;
        break;
    case PenDouble:
        derived = PenDashedDouble;
        break;
    case PenSolidThin:
        derived = PenDashedThin;
        break;
    default:
        break;
    }
    setLineStyle(derived);
    // Only the target end is touched, and without a default arrow it keeps its value.
    if (hasDefaultArrow)
        setTargetArrowStyle(derived == PenDashedDouble ? ArrowOpen : ArrowSingle);
}

// ownValue is true without a parent, so the parent is used only when there is one. The getters
// below, apart from the width, follow the same pattern.
RelationLineStyle RelationStyle::getLineStyle(qint64 level) const {
    return ownValue(LineStyleBit) ? m_lineStyle : m_parentStyle->getLineStyle(level);
}
double RelationStyle::getLineWidth(qint64 level) const {
    // The stored width counts only when customised. Without a parent the width follows the own
    // line style, so PenDouble gives 4.0; with a parent it is the parent's width, even if the line
    // style is customised here.
    if (isPropCustomized(LineWidthBit))
        return m_lineWidth;
    return m_parentStyle ? m_parentStyle->getLineWidth(level) : defaultLineWidth(m_lineStyle);
}
RelationPathStyle RelationStyle::getRelationPathStyle(qint64 level) const {
    return ownValue(PathStyleBit) ? m_relationPathStyle : m_parentStyle->getRelationPathStyle(level);
}
RelationArrowStyle RelationStyle::getSourceArrowStyle(qint64 level) const {
    return ownValue(SourceArrowBit) ? m_sourceArrowStyle : m_parentStyle->getSourceArrowStyle(level);
}
RelationArrowStyle RelationStyle::getTargetArrowStyle(qint64 level) const {
    return ownValue(TargetArrowBit) ? m_targetArrowStyle : m_parentStyle->getTargetArrowStyle(level);
}
OptionalColor RelationStyle::getColor(qint64 level) const {
    return ownValue(ColorBit) ? m_color : m_parentStyle->getColor(level);
}

double RelationStyle::defaultLineWidth(int lineStyle) {
    switch (lineStyle) {
    case PenDouble:
    case PenDashedDouble:
        return 4.0;
    case PenSolidThin:
    case PenTapered:
    case PenReverseTapered:
    case PenAutoTapered:
        return 1.7;
    case PenWideCable:
        return 3.0;
    case PenDashedThin:
        return 2.0;
    // PenCable and PenSolidThick end up here, as does any number that is not a known style.
    default:
        return 3.0;
    }
}

void RelationStyle::setLineStyle(RelationLineStyle v) {
    storeAndReport(this, m_lineStyle, v);
}
void RelationStyle::setLineWidth(double v) {
    storeAndReport(this, m_lineWidth, v);
}
void RelationStyle::setRelationPathStyle(RelationPathStyle v) {
    storeAndReport(this, m_relationPathStyle, v);
}
void RelationStyle::setSourceArrowStyle(RelationArrowStyle v) {
    storeAndReport(this, m_sourceArrowStyle, v);
}
void RelationStyle::setTargetArrowStyle(RelationArrowStyle v) {
    storeAndReport(this, m_targetArrowStyle, v);
}
void RelationStyle::setColor(const OptionalColor &v) {
    storeAndReport(this, m_color, v);
}

// m_level goes along so that the parent's value is the one this line would inherit at its own
// level. The other changeOwn calls do the same.
void RelationStyle::changeLineStyle(RelationLineStyle v) {
    changeOwn(LineStyleBit, v, &RelationStyleBase::getLineStyle, &RelationStyle::setLineStyle, m_level);
}

void RelationStyle::changePathStyle(RelationPathStyle v) {
    changeOwn(PathStyleBit, v, &RelationStyleBase::getRelationPathStyle, &RelationStyle::setRelationPathStyle,
              m_level);
}

void RelationStyle::changeSourceArrow(RelationArrowStyle v) {
    changeOwn(SourceArrowBit, v, &RelationStyleBase::getSourceArrowStyle, &RelationStyle::setSourceArrowStyle,
              m_level);
}

void RelationStyle::changeTargetArrow(RelationArrowStyle v) {
    changeOwn(TargetArrowBit, v, &RelationStyleBase::getTargetArrowStyle, &RelationStyle::setTargetArrowStyle,
              m_level);
}

void RelationStyle::changeLineWidth(double width) {
    StyleUpdateBatch batch(this);
    // The bit is set even if the width equals the inherited one. Without it getLineWidth would
    // ignore the stored number, with or without a parent.
    setPropCustomized(LineWidthBit, true);
    setLineWidth(width);
}

} // namespace quorvix
