/*
 * Splits a map's style inspector into sections, one controller for each group of properties. The
 * selection reaches a section through updateWithSelected(), and the shape and colour sections also
 * take selectedTypeChanged(), because what they offer depends on the kind of element. Styles,
 * sizes and widths are held in fields beside their controls, so the plain getters answer without
 * touching an element. Two small helpers support this: LoadedElement ties the colours on show to
 * one element, and SizeSpinBox keeps typed, stepped and merely displayed numbers apart, so that
 * loading a value is not taken for an edit.
 */
#pragma once

#include <QPointer>
#include <QSpinBox>

#include <memory>

#include "base/color.h"
#include "panels/style/style_inspector.h"
#include "styles/element_style.h"

// Pointers are all that these declarations need, so the classes are only named here. Code that
// calls into a returned QComboBox, QMenu or ColorWell has to include the header that defines it.
class QComboBox;
class QMenu;

namespace quorvix {

class ColorWell;
class ApplyPaletteIndexMenu;
class SegmentedControl;

// Remembers which element a colour well was last filled from, without
// keeping it alive: an element deleted meanwhile (and another made at its
// address) never counts as the same one.
class LoadedElement {
public:
    bool is(MindMapElement *element) const;
    // Takes a raw pointer but stores a weak one. A weak_ptr can only watch an object that a
    // shared_ptr owns, so an element has to be under shared ownership before it can be remembered
    // here.
    void set(MindMapElement *element);

private:
    // Once the last shared owner is gone this pointer expires and locks to null, even if a new
    // element lands on the same address. A stored raw pointer would compare equal in that case.
    std::weak_ptr<MindMapElement> m_element;
};

// A size field with its stepper: typing sends the value, the arrows announce
// the value they would step to (stepped()), which the section may adjust.
class SizeSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit SizeSpinBox(QWidget *parent = nullptr);
    // QSpinBox calls this for each step the user triggers, with the direction in the sign and the
    // distance in the count. With a value of 40 and a single step of 5, steps = 2 stands for a
    // move to 50 and steps = -1 for a move to 35.
    void stepBy(int steps) override;
    // Shows a value; announces nothing.
    void showValue(int value);

signals:
    // Kept apart from typed() because only a stepped number may be adjusted by the receiver.
    // Connecting both signals to one slot would lose that difference, and typed numbers could be
    // snapped as well.
    void stepped(int value);
    void typed(int value);

private:
    // Zero when idle. QSpinBox::setValue() emits valueChanged() whenever the number changes, so
    // showing a value silently needs some state that tells it from an edit.
    int m_showing = 0;
};

// Font traits, size and alignment of topics and free texts.
class FontStyleViewController : public StyleInspectorSubViewController {
    Q_OBJECT
public:
    explicit FontStyleViewController(MindMapEditor *editor);
    void updateWithSelected(MindMapElement *element, bool readWrite) override;

    void setFontStyle(FontStyle style);
    void setFontSize(qint64 size);
    void setTextAlignment(int alignment);
    FontStyle getFontStyle() const;
    // Hands back the stored field without reading the segments or the element, so it is only as
    // fresh as the last write to m_fontStyle.
    FontStyle fontStyle() const { return m_fontStyle; }
    qint64 fontSize() const { return m_fontSize; }
    int textAlignment() const { return m_textAlignment; }

    SegmentedControl *fontStyleSegments() const { return m_fontStyleSegments; }
    QComboBox *fontSizePopup() const { return m_fontSizePopup; }
    SegmentedControl *alignmentSegments() const { return m_alignmentSegments; }
    QToolButton *defaultFontButton() const { return m_defaultFontButton; }
    QToolButton *defaultAlignmentButton() const { return m_defaultAlignmentButton; }

private:
    void initFontSizePopup();

    // The control pointers have no initial value here, unlike the numbers below them, so the
    // constructor has to assign each one before an accessor or an update reads it.
    QLabel *m_fontLabel;
    QToolButton *m_defaultFontButton;
    SegmentedControl *m_fontStyleSegments;
    QComboBox *m_fontSizePopup;
    QToolButton *m_defaultAlignmentButton;
    SegmentedControl *m_alignmentSegments;
    int m_textAlignment = -1;
    // Every bit is set, which no style with a clear bit can equal. Zero would not do as a start
    // value, since it is also what a text without any trait yields.
    FontStyle m_fontStyle = ~FontStyle(0);
    qint64 m_fontSize = -1;
};

// Shape, dash pattern and border width of topics and group borders.
class ShapeStyleViewController : public StyleInspectorSubViewController {
    Q_OBJECT
public:
    explicit ShapeStyleViewController(MindMapEditor *editor);
    // Topics and group borders have different shapes, so the segments and the menu have to follow
    // the kind of element. Results of segmentValues() or makeBorderStyleMenu() obtained for one
    // kind do not hold after a change to the other.
    void selectedTypeChanged(MindMapElement *element) override;
    void updateWithSelected(MindMapElement *element, bool readWrite) override;

    void setNodeBorderStyle(quint64 style);
    void setGroupBorderStyle(int style);
    void setStrokeStyle(int style);
    void setBorderWidth(double width);
    // The shape menu of the drop-down button, filled for the kind shown (a new one each time).
    QMenu *makeBorderStyleMenu();

    ElementType elementType() const { return m_elementType; }
    // Node and group shapes live in separate fields of different types. Check elementType() before
    // reading one, because the field for the other kind says nothing about the element on show.
    quint64 nodeBorderStyle() const { return m_nodeBorderStyle; }
    int groupBorderStyle() const { return m_groupBorderStyle; }
    int strokeStyle() const { return m_strokeStyle; }
    double borderWidth() const { return m_borderWidth; }
    // The values of the three shape segments for the kind shown.
    QList<int> segmentValues() const;

    QLabel *shapeLabel() const { return m_shapeLabel; }
    SegmentedControl *borderStyleSegments() const { return m_borderStyleSegments; }
    QToolButton *borderStyleDropDownButton() const { return m_borderStyleDropDownButton; }
    SegmentedControl *strokeStyleSegments() const { return m_strokeStyleSegments; }
    QComboBox *borderWidthPopup() const { return m_borderWidthPopup; }
    QToolButton *defaultBorderStyleButton() const { return m_defaultBorderStyleButton; }
    QToolButton *defaultStrokeStyleButton() const { return m_defaultStrokeStyleButton; }
    QToolButton *defaultBorderWidthButton() const { return m_defaultBorderWidthButton; }

private:
    // The pointer does not carry a length, so count must not exceed the number of widths behind
    // it. With count = 4 the valid indexes are 0 to 3.
    void loadStrokeWidths(const double *widths, int count);
    void loadNodeBorders();
    void loadGroupBorders();
    void borderStyleDropDownClicked();

    QLabel *m_shapeLabel;
    SegmentedControl *m_borderStyleSegments;
    QToolButton *m_borderStyleDropDownButton;
    QToolButton *m_defaultBorderStyleButton;
    SegmentedControl *m_strokeStyleSegments;
    QToolButton *m_defaultStrokeStyleButton;
    QComboBox *m_borderWidthPopup;
    QToolButton *m_defaultBorderWidthButton;
    ElementType m_elementType = ElementTypeNone;
    // One value for each segment, in segment order: at first, index 1 stands for style 11, not
    // style 1. Segment indexes and style values must therefore be translated, never mixed.
    // segmentValues() returns int, so a node value has to fit an int to come through unchanged.
    quint64 m_defaultNodeBorders[3] = {1, 11, 2};
    int m_defaultGroupBorders[3] = {0, 1, 6};
    int m_groupBorderStyle = -1;
    int m_strokeStyle = -1;
    // Starts at the largest quint64, as the type has no -1 of its own; 0 stays free to be told
    // apart from "nothing stored yet".
    quint64 m_nodeBorderStyle = ~quint64(0);
    double m_borderWidth = -1.0;
};

// Call-out of free texts.
class LabelStyleViewController : public StyleInspectorSubViewController {
    Q_OBJECT
public:
    explicit LabelStyleViewController(MindMapEditor *editor);
    void updateWithSelected(MindMapElement *element, bool readWrite) override;
    void setCallOutStyle(quint64 style);
    quint64 callOutStyle() const { return m_callOutStyle; }
    SegmentedControl *callOutSegments() const { return m_callOutSegments; }
    QToolButton *defaultCallOutButton() const { return m_defaultCallOutButton; }

private:
    QToolButton *m_defaultCallOutButton;
    SegmentedControl *m_callOutSegments;
    quint64 m_callOutStyle = ~quint64(0);
};

// Margin of group borders.
class GroupStyleViewController : public StyleInspectorSubViewController {
    Q_OBJECT
public:
    explicit GroupStyleViewController(MindMapEditor *editor);
    void updateWithSelected(MindMapElement *element, bool readWrite) override;
    void setMargin(qint64 margin);
    qint64 margin() const { return m_margin; }
    QComboBox *marginPopup() const { return m_marginPopup; }

private:
    QComboBox *m_marginPopup;
    // Starts at -1000, not at the -1 used for font size and minimum sizes. A test for "nothing
    // stored yet" has to compare with this number.
    qint64 m_margin = -1000;
};

// Fill, stroke and text colours of topics, free texts and group borders.
class ColorStyleViewController : public StyleInspectorSubViewController {
    Q_OBJECT
public:
    // Both keys are QString objects with static lifetime, so the initialiser of a static object in
    // another source file can't rely on them being built already.
    static const QString AutoDeriveEnabledKey;  // "AutoDeriveStrokeColor.Enabled"
    static const QString AutoDeriveMessagesKey; // "AutoDeriveStrokeColor.Messages"

    explicit ColorStyleViewController(EditorWindowController *window);
    void selectedTypeChanged(MindMapElement *element) override;
    void updateWithSelected(MindMapElement *element, bool readWrite) override;
    void setHidden(bool hidden) override;
    bool isColorWellActive() const override;

    bool autoDeriveStrokeColor() const { return m_autoDeriveStrokeColor; }
    void setAutoDeriveStrokeColor(bool derive);
    void toggleDeriveStrokeColor();
    // Opens the palette menu under its button.
    void applyPaletteIndex();
    // The menu is held through a QPointer, so don't keep the returned pointer for long: the field
    // goes null when the menu is destroyed, a copied raw pointer does not.
    ApplyPaletteIndexMenu *paletteMenu();

    ColorWell *fillColorWell() const { return m_fillColorWell; }
    ColorWell *strokeColorWell() const { return m_strokeColorWell; }
    ColorWell *textColorWell() const { return m_textColorWell; }
    QToolButton *deriveStrokeColorBtn() const { return m_deriveStrokeColorBtn; }
    QToolButton *defaultFillColorBtn() const { return m_defaultFillColorBtn; }
    QToolButton *defaultStrokeColorBtn() const { return m_defaultStrokeColorBtn; }
    QToolButton *defaultTextColorBtn() const { return m_defaultTextColorBtn; }
    QToolButton *makeTransparentBtn() const { return m_makeTransparentBtn; }
    QToolButton *paletteColorBtn() const { return m_paletteColorBtn; }

private:
    // Receives no colour, so it has to take the chosen one from the section's own state, whereas
    // changeColor() is handed both the colour and the aspect it applies to.
    void fillColorSelected();
    void changeColor(const Color &color, quint64 aspect);
    void setRowShown(int row, bool shown);

    // Turns null by itself when the window controller is destroyed, so test it before use; the
    // section does not keep the window alive.
    QPointer<EditorWindowController> m_controller;
    // One record serves all three wells, so they count as filled from the same element together,
    // not one by one.
    LoadedElement m_loadedElement;
    int m_loading = 0;
    bool m_hasStrokeColor = false;
    qint64 m_deriveStrokeColorMessages = 0;
    bool m_autoDeriveStrokeColor = true;
    QLabel *m_captionLabel;
    ColorWell *m_fillColorWell;
    ColorWell *m_strokeColorWell;
    ColorWell *m_textColorWell;
    QLabel *m_fillColorImage;
    QLabel *m_strokeColorImage;
    QLabel *m_textColorImage;
    QToolButton *m_deriveStrokeColorBtn;
    QToolButton *m_defaultFillColorBtn;
    QToolButton *m_defaultStrokeColorBtn;
    QToolButton *m_defaultTextColorBtn;
    QToolButton *m_makeTransparentBtn;
    QToolButton *m_paletteColorBtn;
    QPointer<ApplyPaletteIndexMenu> m_paletteMenu;
};

// Minimum width and height of topics: one row of the same controls for each axis.
class SizeStyleViewController : public StyleInspectorSubViewController {
    Q_OBJECT
public:
    explicit SizeStyleViewController(MindMapEditor *editor);
    void updateWithSelected(MindMapElement *element, bool readWrite) override;
    // Shows an axis' minimum size and, unless it is being loaded, sends it to the map.
    void setMinSize(Qt::Orientation axis, qint64 size);
    // Qt::Horizontal is 1 and Qt::Vertical is 2, while the rows are numbered 0 and 1. An
    // orientation must be mapped to its row and not used as the index: Qt::Vertical would point
    // past the end of m_rows.
    void setMinWidth(qint64 width) { setMinSize(Qt::Horizontal, width); }
    void setMinHeight(qint64 height) { setMinSize(Qt::Vertical, height); }
    qint64 minWidth() const { return m_rows[0].shown; }
    qint64 minHeight() const { return m_rows[1].shown; }
    // The stepper's value after the first-step snap.
    qint64 snappedStepValue(qint64 value, Qt::Orientation axis) const;

    SizeSpinBox *minWidthEdit() const { return m_rows[0].edit; }
    SizeSpinBox *minHeightEdit() const { return m_rows[1].edit; }
    QToolButton *defaultMinWidthButton() const { return m_rows[0].reset; }
    QToolButton *defaultMinHeightButton() const { return m_rows[1].reset; }

private:
    struct AxisRow {
        SizeSpinBox *edit = nullptr;
        QToolButton *reset = nullptr;
        // Wider than the int that SizeSpinBox can show, so a size has to fit an int to appear
        // unchanged. The -1 is what minWidth() and minHeight() return before a size is stored.
        qint64 shown = -1;
    };

    // Shared by both axes and zero when idle. While it is raised, setMinSize() only updates the
    // display; without it, selecting a topic would write its own sizes back to the map as an edit.
    int m_loading = 0;
    AxisRow m_rows[2]; // width, height
};

// Path, line style, width, line ends and colour of cross links and parent relations.
class RelationStyleViewController : public StyleInspectorSubViewController {
    Q_OBJECT
public:
    explicit RelationStyleViewController(MindMapEditor *editor);
    void updateWithSelected(MindMapElement *element, bool readWrite) override;
    void setHidden(bool hidden) override;
    bool isColorWellActive() const override;

    void setPathStyle(int style);
    void setLineStyle(int style);
    void setLineWidth(double width);
    void setSourceArrow(int style);
    void setTargetArrow(int style);
    // The drop-down menus (a new one each time), ticked at the value shown.
    QMenu *makeLineStyleMenu();
    QMenu *makeSourceArrowMenu();
    QMenu *makeTargetArrowMenu();

    int pathStyle() const { return m_pathStyle; }
    int lineStyle() const { return m_lineStyle; }
    double lineWidth() const { return m_lineWidth; }
    int sourceArrow() const { return m_sourceArrow; }
    int targetArrow() const { return m_targetArrow; }
    // Points into this controller's own three-element array: only indexes 0 to 2 are valid, and
    // the pointer must not outlive the controller. The same holds for the two arrow getters.
    const int *lineStyleValues() const { return m_defaultLineStyles; }
    const int *sourceArrowValues() const { return m_defaultSourceArrows; }
    const int *targetArrowValues() const { return m_defaultTargetArrows; }

    SegmentedControl *pathStyleSegments() const { return m_pathStyleSegments; }
    SegmentedControl *lineStyleSegments() const { return m_lineStyleSegments; }
    SegmentedControl *sourceArrowSegments() const { return m_sourceArrowSegments; }
    SegmentedControl *targetArrowSegments() const { return m_targetArrowSegments; }
    QToolButton *lineStyleDropDown() const { return m_lineStyleDropDown; }
    QToolButton *sourceArrowDropDown() const { return m_sourceArrowDropDown; }
    QToolButton *targetArrowDropDown() const { return m_targetArrowDropDown; }
    QComboBox *lineWidthPopup() const { return m_lineWidthPopup; }
    ColorWell *colorWell() const { return m_colorWell; }
    // The reset buttons of this section have no getters of their own, so outside code reaches them
    // through this list. Code that picks one by position depends on the order of the list.
    QList<QToolButton *> resetButtons() const;

private:
    // Common builder behind the three public menu functions, with kind telling them apart. A
    // change made here can affect the line style menu and both arrow menus.
    QMenu *makeDropDownMenu(int kind);

    LoadedElement m_loadedElement;
    int m_defaultLineStyles[3] = {0, 3, 4};
    // Position and value differ here too: with these numbers the first segment means arrow style 1
    // and the second means style 0. Source and target have separate arrays, so changing one end
    // leaves the other as it is.
    int m_defaultSourceArrows[3] = {1, 0, 2};
    int m_defaultTargetArrows[3] = {1, 0, 2};
    int m_pathStyle = -1, m_lineStyle = -1, m_sourceArrow = -1, m_targetArrow = -1;
    SegmentedControl *m_pathStyleSegments;
    QToolButton *m_defaultPathStyleButton;
    SegmentedControl *m_lineStyleSegments;
    QToolButton *m_lineStyleDropDown;
    QToolButton *m_defaultLineStyleBtn;
    QComboBox *m_lineWidthPopup;
    QToolButton *m_defaultLineWidthBtn;
    SegmentedControl *m_sourceArrowSegments;
    QToolButton *m_sourceArrowDropDown;
    QToolButton *m_defaultSourceArrowButton;
    SegmentedControl *m_targetArrowSegments;
    QToolButton *m_targetArrowDropDown;
    QToolButton *m_defaultTargetArrowButton;
    ColorWell *m_colorWell;
    QToolButton *m_defaultColorBtn;
    double m_lineWidth = -1.0;
};

// Numbering, connections, background and checkbox colour of the map.
class MapStyleViewController : public StyleInspectorSubViewController {
    Q_OBJECT
public:
    explicit MapStyleViewController(MindMapEditor *editor);
    void updateWithSelected(MindMapElement *element, bool readWrite) override;
    // Overridden together with isColorWellActive(), as in the colour and relation sections, which
    // also own colour wells.
    void setHidden(bool hidden) override;
    bool isColorWellActive() const override;
    void setAutoNumberStyle(int style);
    void setConnectionStyle(int style);
    int autoNumberStyle() const { return m_autoNumberStyle; }
    int connectionStyle() const { return m_connectionStyle; }

    QComboBox *autonumberingPopup() const { return m_autonumberingPopup; }
    QComboBox *connectionStylePopup() const { return m_connectionStylePopup; }
    ColorWell *backgroundColorWell() const { return m_backgroundColorWell; }
    ColorWell *checkboxColorWell() const { return m_checkboxColorWell; }
    QToolButton *makeCheckboxColorTintedBtn() const { return m_makeCheckboxColorTintedBtn; }
    QToolButton *defaultConnectionStyleButton() const { return m_defaultConnectionStyleButton; }
    QToolButton *defaultBackgroundColorButton() const { return m_defaultBackgroundColorButton; }
    QToolButton *defaultCheckboxColorButton() const { return m_defaultCheckboxColorButton; }
    QToolButton *mindMapStyleButton() const { return m_mindMapStyleButton; }

private:
    // Zero may be a real style, so -1 marks the time before a style is stored. The two colours
    // have no such field; their wells are the only place in this class that holds them.
    int m_autoNumberStyle = -1;
    int m_connectionStyle = -1;
    QComboBox *m_autonumberingPopup;
    QToolButton *m_defaultConnectionStyleButton;
    QComboBox *m_connectionStylePopup;
    QToolButton *m_defaultBackgroundColorButton;
    ColorWell *m_backgroundColorWell;
    QToolButton *m_defaultCheckboxColorButton;
    ColorWell *m_checkboxColorWell;
    QToolButton *m_makeCheckboxColorTintedBtn;
    QToolButton *m_mindMapStyleButton;
};

} // namespace quorvix
