#pragma once

#include <QList>
#include <QWidget>

#include "formats/outputs/outline_options.h"
#include "formats/ui/image_export_options.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;

namespace quorvix {

// The options of the outline output: the range, a preset popup, the boxes that
// show parts of a topic and those that filter topics (one OutlineOptions bit
// each), and the paper format. The choices are read from the user defaults
// when the view is made and written by commitSettings().
class OutlineOptionsViewController : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *OptionsKey = "OutlineOptions.Options";
    static constexpr const char *PageFormatKey = "OutlineOptions.PageFormat";
    static constexpr OutlineOptions DefaultOptions = 43;

    explicit OutlineOptionsViewController(bool allowSelectionRange, QWidget *parent = nullptr);

    bool selectionOnly() const { return m_range.selectionOnly(); }
    int pageFormat() const;
    void setPageFormat(int format);
    OutlineOptions outlineOptions() const;
    void setOutlineOptions(OutlineOptions options);
    void commitSettings();

    // The bits a preset (1 to 4) clears and those it sets; index 0 and others change nothing.
    static OutlineOptions presetClearedBits(int preset);
    static OutlineOptions presetSetBits(int preset);

    // The preset popup's action: applies the preset at that index and shows the first item again.
    void outlinePresetSelected(int index);
    // The checkbox filter's action: the unchecked filter is enabled only with it, and off without it.
    void filterCheckboxClicked();

    QCheckBox *checkBox(OutlineOption bit) const;
    QComboBox *presetPopup() const { return m_outlinePresetPopup; }
    QComboBox *pageFormatPopup() const { return m_pageFormatPopup; }
    QRadioButton *rangeMindMapRadio() const { return m_range.wholeMapRadio(); }
    QRadioButton *rangeSelectionRadio() const { return m_range.selectionRadio(); }

private:
    RangeChoice m_range;
    QComboBox *m_outlinePresetPopup;
    QList<QPair<OutlineOption, QCheckBox *>> m_checks;
    QComboBox *m_pageFormatPopup;
};

} // namespace quorvix
