/*
 * Answers line property queries for a level from a list of line styles: each getter lets
 * styleForLevel pick the entry and forwards to that entry's getter, keeping no values here.
 */
#pragma once

#include "styles/leveled_style.h"
#include "styles/relation_style.h"

namespace quorvix {

// One parentless line style per level; levels past the last use the last one.
class LeveledRelationStyle : public LeveledStyle<RelationStyleBase, RelationStyle> {
public:
    // The entry's getter takes no level, so a level past the end yields what the last entry
    // answers for itself.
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
};

} // namespace quorvix
