#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "panels/style/color_well.h"
#include "styles/element_style.h"
#include "window/kit/segmented_control.h"

class QComboBox;
class QGridLayout;
class QIcon;
class QLabel;
class QMenu;
class QSlider;
class QToolButton;

namespace quorvix {

class SegmentedControl;

// Helpers shared by the style frames (the views that load a style object
// into controls and commit the controls back into a style object).

// Sets a customise checkbox without sending its action.
void setFrameCheckBox(QCheckBox *check, bool checked);

// Replaces a checkbox by a plain label with the localised caption in the
// checkbox's place of its layout; the checkbox is hidden and keeps its state.
// Answers the new label.
QLabel *replaceFrameCheckboxWithLabel(QWidget *frame, QCheckBox *check, const QString &captionKey);

// Marks the window of a frame's view as having unsaved changes.
void markFrameWindowEdited(QWidget *view);

// What the frames with customise checkboxes share: the boxes are set without
// sending their actions, a value the user chooses ticks its box (not while the
// frame loads a style), and a change marks the window edited while the frame
// tracks document changes. In implicit mode (style sheets) some properties
// count as customised whatever their boxes show.
class CustomizableStyleFrame : public QWidget {
public:
    void setCheckBox(QCheckBox *check, bool checked) { setFrameCheckBox(check, checked); }
    bool trackDocumentChanges() const { return m_trackDocumentChanges; }
    void setTrackDocumentChanges(bool track) { m_trackDocumentChanges = track; }
    bool implicitCustomProps() const { return m_implicitCustomProps; }
    bool isLoading() const { return m_loading > 0; }

protected:
    using QWidget::QWidget;

    // A property changed: the window is marked edited.
    virtual void attributesChanged() { markEdited(); }
    void markEdited() {
        if (m_trackDocumentChanges)
            markFrameWindowEdited(this);
    }
    // The user chose a value: its box is ticked (not while loading).
    void valueChosen(QCheckBox *check) {
        if (m_loading)
            return;
        setCheckBox(check, true);
        attributesChanged();
    }
    // Ticks the box whenever the control announces a value the user chose.
    template <class Control, class Signal>
    void tickOnChoice(Control *control, Signal chosen, QCheckBox *check) {
        connect(control, chosen, this, [this, check] { valueChosen(check); });
    }

    int m_loading = 0;
    bool m_implicitCustomProps = false;

private:
    bool m_trackDocumentChanges = false;
};

// A row of `count` segments, `width` points each, one selected at a time.
SegmentedControl *makeFrameSegments(QWidget *parent, int count, int width = 30);
// The segments of a style property's values: segment i stands for `values[i]` (or for i when
// there is no list), with its picture and, when a title function is given, its tool tip.
SegmentedControl *makeValueSegments(QWidget *parent, const char *name, int count, QIcon (*image)(int),
                                    QString (*title)(int) = nullptr, const int *values = nullptr);

// A frame's localised text.
QString frameText(const char *key);
// A customise checkbox with its object name and, when given, its localised title.
QCheckBox *makeFrameCheck(QWidget *parent, const char *name, const char *titleKey = nullptr);
// The label that shows a slider's value beside it.
QLabel *makeFrameValueLabel(QWidget *parent, const char *name);

// The grid of a style frame: a title column, then the values over the two stretching columns.
QGridLayout *makeFrameGrid(QWidget *frame);
// A row of a frame's grid: its title, then its value with, when given, an extra control beside it.
void addFrameRow(QGridLayout *grid, QWidget *title, QWidget *value, QWidget *extra = nullptr,
                 int spacing = 8);

// The transparent-colour button: the picture at the button's size less 4 points
// on every side, no border, the tool tip "color_make_transparent".
QToolButton *makeTransparentButton(QWidget *parent);

// Fills a pop-up with the items of a style menu filler: title, picture and the
// value as the item's data.
void fillPopupFromMenu(QComboBox *popup, const std::function<void(QMenu *)> &filler);
// Selects the item whose data is `tag`; none when there is no such item.
void selectPopupTag(QComboBox *popup, qint64 tag);
// The data of the selected item, or -1 when none is selected.
qint64 selectedPopupTag(const QComboBox *popup);

// The index of the segment whose tag is `tag`, or -1.
int segmentWithTag(const SegmentedControl *segments, qint64 tag);

// A slider over a real value shown with `decimals` decimals: the slider moves in
// steps of 10^-decimals between `minimum` and `maximum`. A stored value outside
// that range, or between two steps, is kept as it was loaded until the user
// moves the slider, so that loading and committing never rewrite a style.
class FrameValueSlider {
public:
    FrameValueSlider(QSlider *slider, int decimals, double minimum, double maximum);
    // A new horizontal slider of a frame with its object name, and the value over it.
    static std::unique_ptr<FrameValueSlider> create(QWidget *parent, const char *name, int decimals,
                                                    double minimum, double maximum);

    // Shows a stored value; the slider goes to the nearest step inside its range.
    void load(double value);
    // The value to commit: the loaded one until the user moved the slider.
    double value() const;
    // The user moved the slider (the slider's action calls it).
    void userMoved() { m_moved = true; }
    bool wasMoved() const { return m_moved; }
    // The value as its label shows it: the left-to-right mark and the decimals.
    QString valueText() const;
    // The slider's action: the user moved it unless its frame is loading a style; `label` shows
    // the value.
    void showMoved(bool loading, QLabel *label) {
        if (!loading)
            userMoved();
        label->setText(valueText());
    }

    QSlider *slider() const { return m_slider; }

private:
    QSlider *m_slider;
    int m_decimals;
    double m_scale;
    double m_loaded = 0;
    bool m_moved = false;
};

// The customisable properties of a style frame as a table. Each row is a checkbox that mirrors a
// bit of the style, with how its value is shown from a style and how it is written back. Loading
// shows each value and sets its box; committing writes each bit, then the value, told whether the
// property is customised. A row marked `implicit` counts as customised while the frame customises
// those properties implicitly (style sheets), whatever its box shows.
template <class Style> class FramePropertyRows {
public:
    using Show = std::function<void(const Style &, bool customized)>;
    using Write = std::function<void(Style &, bool customized)>;

    void add(QCheckBox *check, CustomizedProps bit, Show show, Write write, bool implicit = false) {
        m_rows.push_back(Row{check, bit, implicit, std::move(show), std::move(write)});
    }

    void load(const Style &style, const ElementStyle &bits, bool implicitMode) const {
        for (const Row &row : m_rows) {
            const bool customized = (implicitMode && row.implicit) || bits.isPropCustomized(row.bit);
            row.show(style, customized);
            setFrameCheckBox(row.check, customized);
        }
    }

    void commit(Style &style, ElementStyle &bits, bool implicitMode) const {
        for (const Row &row : m_rows) {
            const bool customized = (implicitMode && row.implicit) || row.check->isChecked();
            bits.setPropCustomized(row.bit, customized);
            row.write(style, customized);
        }
    }

private:
    struct Row {
        QCheckBox *check;
        CustomizedProps bit;
        bool implicit;
        Show show;
        Write write;
    };
    std::vector<Row> m_rows;
};

// A colour property: the well shows the style's colour, or `unset` when it has none; the colour is
// written while the property is customised, and taken away while it is not.
template <class Style, class Get, class Set>
void addColorRow(FramePropertyRows<Style> &rows, QCheckBox *check, CustomizedProps bit, ColorWell *well,
                 Color (*unset)(), Get get, Set set) {
    rows.add(
        check, bit,
        [=](const Style &style, bool) {
            const OptionalColor color = get(style);
            well->setColor(color ? *color : unset());
        },
        [=](Style &style, bool customized) {
            set(style, customized ? OptionalColor(well->color()) : std::nullopt);
        });
}

// A property chosen among segments whose tags are its values; written only while customised.
template <class Style, class Get, class Set>
void addSegmentsRow(FramePropertyRows<Style> &rows, QCheckBox *check, CustomizedProps bit,
                    SegmentedControl *segments, Get get, Set set, bool implicit = false) {
    rows.add(
        check, bit,
        [=](const Style &style, bool) { segments->setSelectedSegment(segmentWithTag(segments, get(style))); },
        [=](Style &style, bool customized) {
            const int segment = segments->selectedSegment();
            if (customized && segment >= 0)
                set(style, segments->tag(segment));
        },
        implicit);
}

// A property set on a value slider; `loaded` follows each load (the slider's label). Written only
// while customised.
template <class Style, class Get, class Set>
void addSliderRow(FramePropertyRows<Style> &rows, QCheckBox *check, CustomizedProps bit,
                  FrameValueSlider *slider, Get get, Set set, std::function<void()> loaded) {
    rows.add(
        check, bit,
        [=](const Style &style, bool) {
            slider->load(get(style));
            loaded();
        },
        [=](Style &style, bool customized) {
            if (customized)
                set(style, slider->value());
        });
}

// A property chosen in a pop-up whose items' data are its values; written only while customised.
template <class Style, class Get, class Set>
void addPopupRow(FramePropertyRows<Style> &rows, QCheckBox *check, CustomizedProps bit, QComboBox *popup,
                 Get get, Set set, bool implicit = false) {
    rows.add(
        check, bit, [=](const Style &style, bool) { selectPopupTag(popup, get(style)); },
        [=](Style &style, bool customized) {
            const qint64 tag = selectedPopupTag(popup);
            if (customized && tag >= 0)
                set(style, tag);
        },
        implicit);
}

} // namespace quorvix
