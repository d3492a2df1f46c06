#pragma once

#include <QSizeF>
#include <QWidget>

#include "base/print_matrix.h"
#include "formats/ui/image_export_options.h"

class QComboBox;
class QLabel;
class QRadioButton;
class QSlider;

namespace quorvix {

class PrintMatrixPreviewView;

// The options of printing a map: one page or tiled, the range, the paper, the
// page border of tiled prints and the tile scale, with the page count and a
// drawing of the page grid. The choices are read from the user defaults when
// the view is made and written by commitSettings().
class PrintOptionsViewController : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *PrintModeKey = "PrintOptions.PrintMode";
    static constexpr const char *PageFormatKey = "PrintOptions.PageFormat";
    static constexpr const char *PageBorderKey = "PrintOptions.PageBorder";
    static constexpr const char *TileScaleKey = "PrintOptions.TileScale";

    // Sizes in points of the map's and of the selection's visual area.
    PrintOptionsViewController(const QSizeF &mapSize, const QSizeF &selectionSize, QWidget *parent = nullptr);

    int printMode() const;
    void setPrintMode(int mode);
    bool selectionOnly() const { return m_range.selectionOnly(); }
    double tileScale() const;
    void setTileScale(double scale);
    int pageFormat() const;
    void setPageFormat(int format);
    // The page border of tiled prints.
    quint64 printOptions() const;
    void commitSettings();

    // The slider value of a tile scale, and back.
    static int sliderValueForTileScale(double scale);
    static double tileScaleForSliderValue(int value);

    // Refreshes the scale text, the slider, the page count and the grid (the action of every control).
    void tileScaleChanged();
    // The grid the current choices print on.
    const PrintMatrix &printMatrix() const { return m_printMatrix; }

    QRadioButton *modeRadio(int mode) const;
    QRadioButton *rangeMindMapRadio() const { return m_range.wholeMapRadio(); }
    QRadioButton *rangeSelectionRadio() const { return m_range.selectionRadio(); }
    QSlider *scaleSlider() const { return m_scaleSlider; }
    QLabel *scaleLabel() const { return m_scaleLabel; }
    QLabel *pagesLabel() const { return m_pagesLabel; }
    QComboBox *pageFormatPopup() const { return m_pageFormatPopup; }
    QComboBox *pageBorderPopup() const { return m_pageBorderPopup; }
    PrintMatrixPreviewView *preview() const { return m_preview; }

private:
    QSizeF m_mapSize;
    QSizeF m_selectionSize;
    RangeChoice m_range;
    QRadioButton *m_modeRadios[4];
    QSlider *m_scaleSlider;
    QLabel *m_scaleLabel;
    QLabel *m_pagesLabel;
    PrintMatrixPreviewView *m_preview;
    QComboBox *m_pageFormatPopup;
    QComboBox *m_pageBorderPopup;
    PrintMatrix m_printMatrix;
};

} // namespace quorvix
