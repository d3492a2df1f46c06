#pragma once

#include "styles/node_style.h"

#include <QList>

#include <memory>

namespace quorvix {

// One parentless topic style per level; levels past the last use the last one.
class LeveledNodeStyle : public NodeStyleBase, public ElementStyleListener {
public:
    LeveledNodeStyle();
    ~LeveledNodeStyle() override;

    int numberOfLevels() const { return int(m_styles.size()); }
    void setNumberOfLevels(int count);
    bool deleteLevelAtIndex(int index);
    const std::shared_ptr<NodeStyle> &styleForLevel(qint64 level) const;
    const QList<std::shared_ptr<NodeStyle>> &styles() const { return m_styles; }

    void styleChanged(ElementStyle *style) override;

    using NodeStyleBase::isPropDefined;
    bool isPropDefined(CustomizedProps bits, qint64 level) const override;
    bool isStored() const override;
    void assign(const NodeStyleBase *other) override;
    void reset() override;

    TextAlignment getAlignment(qint64 level) const override { return styleForLevel(level)->alignment(); }
    FontStyle getFontStyle(qint64 level) const override { return styleForLevel(level)->fontStyle(); }
    double getFontScale(qint64 level) const override { return styleForLevel(level)->fontScale(); }
    OptionalColor getFillColor(qint64 level) const override { return styleForLevel(level)->fillColor(); }
    OptionalColor getStrokeColor(qint64 level) const override { return styleForLevel(level)->strokeColor(); }
    OptionalColor getTextColor(qint64 level) const override { return styleForLevel(level)->textColor(); }
    NodeBorderStyle getBorderStyle(qint64 level) const override {
        return styleForLevel(level)->borderStyle();
    }
    double getBorderWidth(qint64 level) const override { return styleForLevel(level)->borderWidth(); }
    BorderStrokeStyle getStrokeStyle(qint64 level) const override {
        return styleForLevel(level)->strokeStyle();
    }

private:
    QList<std::shared_ptr<NodeStyle>> m_styles;
};

} // namespace quorvix
