#pragma once

#include <QWidget>

#include <memory>

#include "panels/frames/style_frame_support.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QToolButton;

namespace quorvix {

class ColorWell;
class NodeGroupStyle;
class RelationStyle;
class SegmentedControl;

// The style of a line between topics: line style, width, path, both ends and
// colour, each with a customise checkbox that mirrors its bit.
class RelationStyleFrame : public CustomizableStyleFrame {
    Q_OBJECT
public:
    explicit RelationStyleFrame(QWidget *parent = nullptr);
    static RelationStyleFrame *initDefault(QWidget *parent = nullptr) { return new RelationStyleFrame(parent); }

    void loadFromRelationStyle(const RelationStyle *style);
    void commitToRelationStyle(RelationStyle *style);
    // Implicit mode (style sheets): line style, path and both ends are always
    // customised; their checkboxes become labels. Only the first call acts.
    void makeImplicitCustomProps();

    QCheckBox *lineStyleCheck() const { return m_lineStyleCheck; }
    QCheckBox *lineWidthCheck() const { return m_lineWidthCheck; }
    QCheckBox *pathStyleCheck() const { return m_pathStyleCheck; }
    QCheckBox *sourceArrowStyleCheck() const { return m_sourceArrowStyleCheck; }
    QCheckBox *targetArrowStyleCheck() const { return m_targetArrowStyleCheck; }
    QCheckBox *colorCheck() const { return m_colorCheck; }
    QComboBox *lineStylePopup() const { return m_lineStylePopup; }
    QSlider *lineWidthSlider() const { return m_lineWidthSlider; }
    QLabel *lineWidthLabel() const { return m_lineWidthLabel; }
    QComboBox *sourceArrowPopup() const { return m_sourceArrowPopup; }
    QComboBox *targetArrowPopup() const { return m_targetArrowPopup; }
    SegmentedControl *pathStyleSegments() const { return m_pathStyleSegments; }
    ColorWell *colorWell() const { return m_colorWell; }

    void lineWidthSelected();

private:
    void addRelationRows();

    QCheckBox *m_lineStyleCheck;
    QCheckBox *m_lineWidthCheck;
    QCheckBox *m_pathStyleCheck;
    QCheckBox *m_sourceArrowStyleCheck;
    QCheckBox *m_targetArrowStyleCheck;
    QCheckBox *m_colorCheck;
    QComboBox *m_lineStylePopup;
    QSlider *m_lineWidthSlider;
    QLabel *m_lineWidthLabel;
    QComboBox *m_sourceArrowPopup;
    QComboBox *m_targetArrowPopup;
    SegmentedControl *m_pathStyleSegments;
    ColorWell *m_colorWell;
    std::unique_ptr<FrameValueSlider> m_lineWidth;
    FramePropertyRows<RelationStyle> m_rows;
};

// The style of a group border: outline, dash pattern, width, fill and stroke
// colour and padding. No customise checkboxes: a group style holds all its
// values. A commit is one change for the style's listener.
class NodeGroupStyleFrame : public QWidget {
    Q_OBJECT
public:
    explicit NodeGroupStyleFrame(QWidget *parent = nullptr);
    static NodeGroupStyleFrame *initDefault(QWidget *parent = nullptr) { return new NodeGroupStyleFrame(parent); }

    void loadFromNodeGroupStyle(const NodeGroupStyle *style);
    void commitToNodeGroupStyle(NodeGroupStyle *style);

    SegmentedControl *borderStyleSegments() const { return m_borderStyleSegments; }
    QLabel *borderStyleLabel() const { return m_borderStyleLabel; }
    QSlider *borderWidthSlider() const { return m_borderWidthSlider; }
    QLabel *borderWidthLabel() const { return m_borderWidthLabel; }
    QLabel *borderWidthValueLabel() const { return m_borderWidthValueLabel; }
    SegmentedControl *strokeStyleSegments() const { return m_strokeStyleSegments; }
    QLabel *strokeStyleLabel() const { return m_strokeStyleLabel; }
    ColorWell *fillColorWell() const { return m_fillColorWell; }
    QLabel *fillColorLabel() const { return m_fillColorLabel; }
    QToolButton *transparentButton() const { return m_transparentButton; }
    ColorWell *strokeColorWell() const { return m_strokeColorWell; }
    QLabel *strokeColorLabel() const { return m_strokeColorLabel; }
    QSlider *paddingSlider() const { return m_paddingSlider; }
    QLabel *paddingLabel() const { return m_paddingLabel; }
    QLabel *paddingValueLabel() const { return m_paddingValueLabel; }

    void transparentButtonClicked();
    // Closes the colour panel of either well when it edits one of them.
    void deactivateColorWells();
    void borderWidthSelected();
    void paddingSelected();

private:
    SegmentedControl *m_borderStyleSegments;
    QLabel *m_borderStyleLabel;
    QSlider *m_borderWidthSlider;
    QLabel *m_borderWidthLabel;
    QLabel *m_borderWidthValueLabel;
    SegmentedControl *m_strokeStyleSegments;
    QLabel *m_strokeStyleLabel;
    ColorWell *m_fillColorWell;
    QLabel *m_fillColorLabel;
    QToolButton *m_transparentButton;
    ColorWell *m_strokeColorWell;
    QLabel *m_strokeColorLabel;
    QSlider *m_paddingSlider;
    QLabel *m_paddingLabel;
    QLabel *m_paddingValueLabel;
    std::unique_ptr<FrameValueSlider> m_borderWidth;
    std::unique_ptr<FrameValueSlider> m_padding;
    bool m_loading = false;
};

} // namespace quorvix
