/*
 * Declares a text style whose values are either its own or taken from a parent of the same type.
 * The getters resolve that inheritance, while equals, assign and merge also work with the mask of
 * owned bits. ITextStyle exposes the text part of it; the call-out is reached through this class.
 */
#pragma once

#include "styles/i_text_style.h"
#include "styles/parented_style.h"

namespace quorvix {

// The style of a free text; no levels.
class TextStyle : public ParentedStyle<ElementStyle, TextStyle>, public ITextStyle {
public:
    // The text bits, TextColorBit to FontBit, are ITextStyle's.
    enum : CustomizedProps {
        CallOutBit = 16,
    };

    explicit TextStyle(std::shared_ptr<TextStyle> parent = nullptr);

    // Counts inherited definitions too, unlike equals, which compares the styles' own masks.
    bool isPropDefined(CustomizedProps bits) const override { return definedHereOrByParent(bits); }
    bool equals(const TextStyle *other) const;
    void assign(const TextStyle *other);
    void merge(const TextStyle *other);
    void reset();
    void clearColorCustomization();

    OptionalColor fillColor() const override;
    void setFillColor(const OptionalColor &color) override;
    OptionalColor textColor() const override;
    void setTextColor(const OptionalColor &color) override;
    TextAlignment alignment() const override;
    void setAlignment(TextAlignment alignment) override;
    CallOutStyle callOut() const;
    void setCallOut(CallOutStyle style);
    FontStyle fontStyle() const override;
    void setFontStyle(FontStyle style) override;
    double fontScale() const override;
    void setFontScale(double scale) override;
    bool hasCustomFont() const override { return isPropDefined(FontBit); }
    bool hasParentCustomFont() const override {
        // False without a parent; otherwise the parent's answer includes its own ancestors.
        return m_parentStyle && m_parentStyle->isPropDefined(FontBit);
    }

    void changeAlignment(TextAlignment alignment);
    void changeCallOutStyle(CallOutStyle style);

protected:
    ElementStyle *textElementStyle() override { return this; }
    const ElementStyle *textElementStyle() const override { return this; }
    // The raw field, without the parent lookup that fontScale() makes.
    double storedFontScale() const override { return m_fontScale; }

private:
    // An empty colour is a value in itself: owning the bit with no colour stops the lookup at this
    // style.
    OptionalColor m_fillColor, m_textColor;
    TextAlignment m_alignment = AlignCenter;
    CallOutStyle m_callOut = CallOutNone;
    FontStyle m_fontStyle = 0;
    double m_fontScale = 1.0;
};

} // namespace quorvix
