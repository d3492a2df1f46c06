#pragma once

#include <QWidget>

#include <array>
#include <memory>
#include <utility>

#include "base/color.h"
#include "base/font_style.h"
#include "panels/frames/style_frame_support.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QSlider;
class QToolButton;

namespace quorvix {

class ColorWell;
class ITextStyle;
class ElementStyle;
class NodeStyle;
class SegmentedControl;
class TextStyle;

// The fill colour, text colour, alignment and font of a text-bearing style
// (topic or label), each with a customise checkbox that mirrors its bit.
// Loading copies a style's values into the controls and never ticks a box on
// its own; committing writes the controls into the style the host passes,
// with the styles' plain setters. Never shown alone.
class BaseTextStyleFrame : public CustomizableStyleFrame {
    Q_OBJECT
public:
    ~BaseTextStyleFrame() override;

    // Takes the font controls out of the view; loading still fills them and
    // committing writes the font back as it was loaded.
    void hideFontControls();
    bool fontControlsHidden() const { return m_fontControlsHidden; }

    void loadFromITextStyle(const ITextStyle *style, const ElementStyle *element);
    void commitToITextStyle(ITextStyle *style, ElementStyle *element);

    // The controls (for the hosts and the tests).
    QLabel *styleLabel() const { return m_styleLabel; }
    QCheckBox *alignmentCheck() const { return m_alignmentCheck; }
    SegmentedControl *alignmentSegments() const { return m_alignmentSegments; }
    QCheckBox *fillColorCheck() const { return m_fillColorCheck; }
    ColorWell *fillColorWell() const { return m_fillColorWell; }
    QToolButton *transparentButton() const { return m_transparentButton; }
    QCheckBox *textColorCheck() const { return m_textColorCheck; }
    ColorWell *textColorWell() const { return m_textColorWell; }
    QLabel *fontGroupLabel() const { return m_fontGroupLabel; }
    QCheckBox *fontCheck() const { return m_fontCheck; }
    QCheckBox *boldFontCheck() const { return m_boldFontCheck; }
    QCheckBox *italicFontCheck() const { return m_italicFontCheck; }
    QCheckBox *strikeThroughFontCheck() const { return m_strikeThroughFontCheck; }
    QCheckBox *underlineFontCheck() const { return m_underlineFontCheck; }
    QLabel *fontSizeLabel() const { return m_fontSizeLabel; }
    QComboBox *fontSizePopup() const { return m_fontSizePopup; }

    // The user's changes (the controls' actions).
    void fontChanged();
    void fontSizeChosen();
    void checkBoxClicked();
    void transparentButtonClicked();

protected:
    explicit BaseTextStyleFrame(QWidget *parent);

    // A row of the frame's grid: a checkbox (or label) and its value controls.
    void addRow(QWidget *check, QWidget *value, QWidget *extra = nullptr, int spacing = 8);
    void addHeading(QLabel *label);
    // The fill colour row (with the transparent button) and the text colour row.
    void addColorRows();
    // The font rows, added by the subclass after its own rows.
    void addFontRows();
    // Titles, the right-to-left button positions and the layout pass.
    void finishView();
    virtual void localizeControls();
    // Implicit mode (style sheets): the alignment is always customised and its checkbox becomes
    // a label. Only the first call acts; false when the frame was implicit already.
    bool enterImplicitMode();
    // A subclass's style: the text properties, then the subclass's own rows.
    template <class Style> void loadStyle(const Style *style, const FramePropertyRows<Style> &rows);
    template <class Style> void commitStyle(Style *style, const FramePropertyRows<Style> &rows);

    QGridLayout *m_grid;

private:
    void selectFontSize(double size);
    void addTextRows();
    // The font trait boxes with their bits.
    std::array<std::pair<QCheckBox *, FontStyle>, 4> fontTraitChecks() const;

    QLabel *m_styleLabel;
    QCheckBox *m_alignmentCheck;
    SegmentedControl *m_alignmentSegments;
    QCheckBox *m_fillColorCheck;
    ColorWell *m_fillColorWell;
    QToolButton *m_transparentButton;
    QCheckBox *m_textColorCheck;
    ColorWell *m_textColorWell;
    QLabel *m_fontGroupLabel;
    QCheckBox *m_fontCheck;
    QCheckBox *m_boldFontCheck;
    QCheckBox *m_italicFontCheck;
    QCheckBox *m_strikeThroughFontCheck;
    QCheckBox *m_underlineFontCheck;
    QLabel *m_fontSizeLabel;
    QComboBox *m_fontSizePopup;
    QWidget *m_fontStyleRow = nullptr;
    bool m_fontControlsHidden = false;
    // The font as loaded: a size the user did not choose is never rewritten.
    bool m_fontSizeChosen = false;
    bool m_fontWasCustomized = false;
    double m_loadedFontScale = 1.0;
    FramePropertyRows<ITextStyle> m_textRows;
};

// A topic style: the text properties plus the border (shape, colour, dash
// pattern and width).
class NodeStyleFrame : public BaseTextStyleFrame {
    Q_OBJECT
public:
    explicit NodeStyleFrame(QWidget *parent = nullptr);
    static NodeStyleFrame *initDefault(QWidget *parent = nullptr) { return new NodeStyleFrame(parent); }

    void loadFromNodeStyle(const NodeStyle *style);
    void commitToNodeStyle(NodeStyle *style);
    // Implicit mode (style sheets): alignment, shape and dash pattern are always
    // customised; their checkboxes become labels. Only the first call acts.
    void makeImplicitCustomProps();

    QCheckBox *borderStyleCheck() const { return m_borderStyleCheck; }
    SegmentedControl *borderStyleSegments() const { return m_borderStyleSegments; }
    QCheckBox *strokeStyleCheck() const { return m_strokeStyleCheck; }
    SegmentedControl *strokeStyleSegments() const { return m_strokeStyleSegments; }
    QCheckBox *borderWidthCheck() const { return m_borderWidthCheck; }
    QSlider *borderWidthSlider() const { return m_borderWidthSlider; }
    QLabel *borderWidthLabel() const { return m_borderWidthLabel; }
    QLabel *colorsLabel() const { return m_colorsLabel; }
    QCheckBox *strokeColorCheck() const { return m_strokeColorCheck; }
    ColorWell *strokeColorWell() const { return m_strokeColorWell; }

    void borderWidthSelected();

protected:
    void localizeControls() override;

private:
    QCheckBox *m_borderStyleCheck;
    SegmentedControl *m_borderStyleSegments;
    QCheckBox *m_strokeStyleCheck;
    SegmentedControl *m_strokeStyleSegments;
    QCheckBox *m_borderWidthCheck;
    QSlider *m_borderWidthSlider;
    QLabel *m_borderWidthLabel;
    QLabel *m_colorsLabel;
    QCheckBox *m_strokeColorCheck;
    ColorWell *m_strokeColorWell;
    std::unique_ptr<FrameValueSlider> m_borderWidth;
    FramePropertyRows<NodeStyle> m_nodeRows;
};

// A label (free text) style: the text properties plus the call-out.
class TextStyleFrame : public BaseTextStyleFrame {
    Q_OBJECT
public:
    explicit TextStyleFrame(QWidget *parent = nullptr);
    static TextStyleFrame *initDefault(QWidget *parent = nullptr) { return new TextStyleFrame(parent); }

    void loadFromTextStyle(const TextStyle *style);
    void commitToTextStyle(TextStyle *style);
    void makeImplicitCustomProps();

    QCheckBox *callOutCheck() const { return m_callOutCheck; }
    SegmentedControl *callOutSegments() const { return m_callOutSegments; }

protected:
    void localizeControls() override;

private:
    QCheckBox *m_callOutCheck;
    SegmentedControl *m_callOutSegments;
    FramePropertyRows<TextStyle> m_textStyleRows;
};

} // namespace quorvix
