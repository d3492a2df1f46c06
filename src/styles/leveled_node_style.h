/*
 * Turns a list of topic styles into one style that can be asked for values at a level. Each getter
 * finds the level's entry with styleForLevel and calls that entry's own getter without a level, so
 * the entry answers for the level it carries.
 */
#pragma once

#include "styles/leveled_style.h"
#include "styles/node_style.h"

namespace quorvix {

// One parentless topic style per level; levels past the last use the last one.
class LeveledNodeStyle : public LeveledStyle<NodeStyleBase, NodeStyle> {
public:
    TextAlignment getAlignment(qint64 level) const override { return styleForLevel(level)->alignment(); }
    FontStyle getFontStyle(qint64 level) const override { return styleForLevel(level)->fontStyle(); }
    double getFontScale(qint64 level) const override { return styleForLevel(level)->fontScale(); }
    OptionalColor getFillColor(qint64 level) const override { return styleForLevel(level)->fillColor(); }
    OptionalColor getStrokeColor(qint64 level) const override { return styleForLevel(level)->strokeColor(); }
    OptionalColor getTextColor(qint64 level) const override { return styleForLevel(level)->textColor(); }
    NodeBorderStyle getBorderStyle(qint64 level) const override {
        return styleForLevel(level)->borderStyle();
    }
    // With two levels and no customised widths, level 5 reads entry 1, which answers for its own
    // level 1 and gives 1.5.
    double getBorderWidth(qint64 level) const override { return styleForLevel(level)->borderWidth(); }
    BorderStrokeStyle getStrokeStyle(qint64 level) const override {
        return styleForLevel(level)->strokeStyle();
    }
};

} // namespace quorvix
