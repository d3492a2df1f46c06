#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSizeF>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QRadioButton;
class QWidget;

namespace quorvix {

// The range every export and print panel offers: the whole map or the
// selected topics, as two radios in one button group that `owner` owns, on a
// row of their own. The whole map is chosen at first; the selection radio is
// enabled only where a selection may be exported.
class RangeChoice {
public:
    RangeChoice(QObject *owner, bool allowSelection,
                const char *selectionTitleKey = "share_dialog_print_range_selection");

    QWidget *row() const { return m_row; }
    QRadioButton *wholeMapRadio() const { return m_wholeMapRadio; }
    QRadioButton *selectionRadio() const { return m_selectionRadio; }
    QButtonGroup *group() const { return m_group; }
    bool allowSelection() const { return m_allowSelection; }
    // Whether the selected topics are chosen, which is never the case where no selection is allowed.
    bool selectionOnly() const;

private:
    bool m_allowSelection;
    QRadioButton *m_wholeMapRadio;
    QRadioButton *m_selectionRadio;
    QWidget *m_row;
    QButtonGroup *m_group;
};

// The range and bitmap controls the export, file type and share views have in
// common: whole map or selection, the density popup, the transparency box and
// the label with the pixel size. The owning view places the rows in its form
// and says, on every refresh, whether its format offers a selection range and
// whether it makes a bitmap.
class ImageExportOptions : public QObject {
    Q_OBJECT
public:
    // Sizes in points of the whole map's and of the selection's export (zero
    // without a selection: then no selection range is offered).
    ImageExportOptions(const QSizeF &imageSize, const QSizeF &selectionSize, QObject *parent = nullptr);

    // Adds the range row, then the density, transparency and size rows.
    void addRangeRow(QFormLayout *form);
    void addImageRows(QFormLayout *form);

    bool allowSelectionRange() const { return m_range.allowSelection(); }
    QSizeF imageSize() const { return m_imageSize; }
    QSizeF selectionSize() const { return m_selectionSize; }

    int selectedImageQuality() const;
    double imageScaleFactor() const;
    bool selectionOnly() const;
    bool transparentBackground() const;

    // The density and the transparency as last stored under these user-default
    // keys (a density of 0 or none keeps the one shown); storing writes both.
    void restoreImageChoices(const char *qualityKey, const char *transparentKey);
    void storeImageChoices(const char *qualityKey, const char *transparentKey) const;

    // Enables the selection radio when a selection exists and the format
    // offers it (else the whole map is chosen), fills the size label, shows the
    // bitmap rows for a bitmap only, and answers whether the picture can be made.
    bool refresh(bool formatOffersSelection, bool bitmap);
    // The pixel size of the chosen range at the chosen density.
    QSizeF pixelSize() const;

    QLabel *rangeLabel() const { return m_rangeLabel; }
    QRadioButton *rangeMindMapRadio() const { return m_range.wholeMapRadio(); }
    QRadioButton *rangeSelectionRadio() const { return m_range.selectionRadio(); }
    QLabel *qualityLabel() const { return m_qualityLabel; }
    QComboBox *qualityPopup() const { return m_qualityPopup; }
    QCheckBox *transparentCheck() const { return m_transparentCheck; }
    QLabel *sizeLabel() const { return m_sizeLabel; }

signals:
    // A range radio or the density changed.
    void changed();

private:
    QSizeF m_imageSize;
    QSizeF m_selectionSize;
    QFormLayout *m_imageForm = nullptr;
    RangeChoice m_range;
    QLabel *m_rangeLabel;
    QLabel *m_qualityLabel;
    QComboBox *m_qualityPopup;
    QCheckBox *m_transparentCheck;
    QLabel *m_sizeLabel;
};

// The size label's colour when the picture is too large to be made.
QColor tooLargeLabelColor();

// The check box a view keeps paired with `key` (a format, an option bit); null when none is.
template <typename Key> QCheckBox *pairedCheckBox(const QList<QPair<Key, QCheckBox *>> &boxes, Key key) {
    for (const auto &entry : boxes)
        if (entry.first == key)
            return entry.second;
    return nullptr;
}

// The formats the export and share views offer, in their order, with the keys of their titles;
// the native map (offered by the share view alone) last.
struct OfferedExportFormat {
    int format;
    const char *titleKey;
};
extern const OfferedExportFormat cOfferedExportFormats[8];

// A view with the range and bitmap options in its form: it owns the options and answers their
// choices.
class ImageOptionsView : public QWidget {
    Q_OBJECT
public:
    int selectedImageQuality() const;
    double imageScaleFactor() const;
    bool selectionOnly() const;
    bool transparentBackground() const;
    ImageExportOptions *imageOptions() const { return m_imageOptions; }

protected:
    ImageOptionsView(const QSizeF &imageSize, const QSizeF &selectionSize, QWidget *parent);
    // The view's form, its fields at their own size.
    QFormLayout *makeForm();
    // The range row, then the bitmap rows, at the end of the form.
    void addImageOptionRows(QFormLayout *form);

    ImageExportOptions *m_imageOptions;
};

} // namespace quorvix
