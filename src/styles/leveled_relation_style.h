#pragma once

#include "styles/relation_style.h"

#include <QList>

#include <memory>

namespace quorvix {

// One parentless line style per level; levels past the last use the last one.
class LeveledRelationStyle : public RelationStyleBase, public ElementStyleListener {
public:
    LeveledRelationStyle();
    ~LeveledRelationStyle() override;

    int numberOfLevels() const { return int(m_styles.size()); }
    void setNumberOfLevels(int count);
    bool deleteLevelAtIndex(int index);
    const std::shared_ptr<RelationStyle> &styleForLevel(qint64 level) const;
    const QList<std::shared_ptr<RelationStyle>> &styles() const { return m_styles; }

    void styleChanged(ElementStyle *style) override;

    using RelationStyleBase::isPropDefined;
    bool isPropDefined(CustomizedProps bits, qint64 level) const override;
    bool isStored() const override;
    void assign(const RelationStyleBase *other) override;
    void reset() override;

    RelationLineStyle getLineStyle(qint64 level) const override { return styleForLevel(level)->lineStyle(); }
    double getLineWidth(qint64 level) const override { return styleForLevel(level)->lineWidth(); }
    RelationPathStyle getRelationPathStyle(qint64 level) const override {
        return styleForLevel(level)->relationPathStyle();
    }
    RelationArrowStyle getSourceArrowStyle(qint64 level) const override {
        return styleForLevel(level)->sourceArrowStyle();
    }
    RelationArrowStyle getTargetArrowStyle(qint64 level) const override {
        return styleForLevel(level)->targetArrowStyle();
    }
    OptionalColor getColor(qint64 level) const override { return styleForLevel(level)->color(); }

private:
    QList<std::shared_ptr<RelationStyle>> m_styles;
};

} // namespace quorvix
