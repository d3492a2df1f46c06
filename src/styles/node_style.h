/*
 * Gives one topic's style in two forms: getters that take a level, used when walking the parent
 * chain, and getters without one, which call the first kind with m_level. The text properties
 * among the latter implement ITextStyle, so text code can work on a topic style through that
 * interface. Minimum width and height stand outside this scheme and are never inherited.
 */
#pragma once

#include "styles/i_text_style.h"
#include "styles/node_style_base.h"
#include "styles/parented_style.h"

namespace quorvix {

// One topic's style (or one level of a leveled topic style).
class NodeStyle : public ParentedStyle<NodeStyleBase, NodeStyleBase>, public ITextStyle {
public:
    // The text bits, TextColorBit to FontBit, are ITextStyle's.
    enum : CustomizedProps {
        // These share one mask with the ITextStyle bits, so each value must be a single bit unused
        // there; stroke colour with border width makes 160.
        StrokeColorBit = 32,
        BorderStyleBit = 64,
        BorderWidthBit = 128,
        StrokeStyleBit = 256,
        MinWidthBit = 512,
        MinHeightBit = 1024,
    };

    explicit NodeStyle(std::shared_ptr<NodeStyleBase> parent = nullptr);

    using ParentedStyle::setParentStyle;

    qint64 level() const { return m_level; }
    // A leveled list sets this to the entry's index.
    void setLevel(qint64 level);

    using NodeStyleBase::isPropDefined;
    bool isPropDefined(CustomizedProps bits, qint64 level) const override {
        return definedHereOrByParent(bits, level);
    }
    // Uses the style's own level, so a leveled parent is asked about the entry for that level.
    bool isPropDefined(CustomizedProps bits) const override { return isPropDefined(bits, m_level); }

    bool equals(const NodeStyleBase *other) const override;
    void assign(const NodeStyleBase *other) override;
    void merge(const NodeStyle *other);
    void reset() override;
    void clearColorCustomization();

    TextAlignment getAlignment(qint64 level) const override;
    FontStyle getFontStyle(qint64 level) const override;
    double getFontScale(qint64 level) const override;
    OptionalColor getFillColor(qint64 level) const override;
    OptionalColor getStrokeColor(qint64 level) const override;
    OptionalColor getTextColor(qint64 level) const override;
    NodeBorderStyle getBorderStyle(qint64 level) const override;
    double getBorderWidth(qint64 level) const override;
    BorderStrokeStyle getStrokeStyle(qint64 level) const override;

    // ITextStyle
    TextAlignment alignment() const override { return getAlignment(m_level); }
    void setAlignment(TextAlignment alignment) override;
    // Also true when only the parent defines the font; hasParentCustomFont looks at the parent
    // alone.
    bool hasCustomFont() const override { return isPropDefined(FontBit); }
    bool hasParentCustomFont() const override;
    FontStyle fontStyle() const override { return getFontStyle(m_level); }
    void setFontStyle(FontStyle style) override;
    double fontScale() const override { return getFontScale(m_level); }
    void setFontScale(double scale) override;
    OptionalColor fillColor() const override { return getFillColor(m_level); }
    void setFillColor(const OptionalColor &color) override;
    OptionalColor textColor() const override { return getTextColor(m_level); }
    void setTextColor(const OptionalColor &color) override;

    OptionalColor strokeColor() const { return getStrokeColor(m_level); }
    void setStrokeColor(const OptionalColor &color);
    NodeBorderStyle borderStyle() const { return getBorderStyle(m_level); }
    void setBorderStyle(NodeBorderStyle style);
    double borderWidth() const { return getBorderWidth(m_level); }
    void setBorderWidth(double width);
    BorderStrokeStyle strokeStyle() const { return getStrokeStyle(m_level); }
    void setStrokeStyle(BorderStrokeStyle style);
    // Reads the own field alone: without the bit the answer is 0.0, whatever the parent or the
    // field holds.
    double minWidth() const { return isPropCustomized(MinWidthBit) ? m_minWidth : 0.0; }
    void setMinWidth(double width);
    double minHeight() const { return isPropCustomized(MinHeightBit) ? m_minHeight : 0.0; }
    void setMinHeight(double height);

    void changeAlignment(TextAlignment alignment);
    void changeBorderStyle(NodeBorderStyle style);
    void changeStrokeStyle(BorderStrokeStyle style);
    void changeBorderWidth(double width);
    void changeMinWidth(double width);
    void changeMinHeight(double height);

    // The built-in border width of a parentless style at a level.
    static double defaultBorderWidth(qint64 level);

protected:
    // Hands ITextStyle the ElementStyle behind it, as this class is the one that inherits both.
    ElementStyle *textElementStyle() override { return this; }
    const ElementStyle *textElementStyle() const override { return this; }
    // The raw field, which can differ from fontScale() when the font is inherited.
    double storedFontScale() const override { return m_fontScale; }

private:
    TextAlignment m_alignment = AlignCenter;
    FontStyle m_fontStyle = 0;
    double m_fontScale = 1.0;
    OptionalColor m_fillColor, m_strokeColor, m_textColor;
    NodeBorderStyle m_borderStyle = BorderDropRoundRect;
    double m_borderWidth = 0.0;
    BorderStrokeStyle m_strokeStyle = StrokeSolid;
    double m_minWidth = 0.0, m_minHeight = 0.0;
    // Passed to the level getters and on to the parent; 0 selects a leveled parent's first entry
    // and, without a parent, a default border width of 2.5.
    qint64 m_level = 0;
};

} // namespace quorvix
