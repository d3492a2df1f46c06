/*
 * Builds the form of print options and keeps a print matrix in step with it. The constructor sets
 * first-use values, loads stored choices over them and connects the signals last, so loading does
 * not trigger a recalculation per control. From then on a change of mode, range, paper or scale
 * runs tileScaleChanged(), which derives the matrix and refreshes the labels, the slider and the
 * preview from it. The choices reach the user defaults when commitSettings() is called, not while
 * the user is changing them.
 */
#include "formats/ui/print_options_view_controller.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

#include "base/page_format.h"
#include "base/print_utils.h"
#include "formats/ui/print_matrix_preview_view.h"
#include "formats/ui/image_export_options.h"
#include "formats/ui/page_format_popup.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"

namespace quorvix {

namespace {

// The tiled print draws the map at this factor; one step below 0.54 so the
// count never falls short of the printed pages.
constexpr double TiledAreaFactor = 0.5399999999999999;
// An invisible mark put before the number texts so that they keep their left-to-right order in a
// right-to-left interface.
const QChar LeftToRightMark(0x200E);

// The position is the mode number used for the radio buttons, the stored setting and the tests in
// tileScaleChanged(). Reordering the entries would change what a stored mode means.
const char *const modeKeys[] = {"print_mode_fit_to_page", "print_mode_shrink_to_page", "print_mode_tile_fit",
                                "print_mode_tile_scaled"};

} // namespace

PrintOptionsViewController::PrintOptionsViewController(const QSizeF &mapSize, const QSizeF &selectionSize,
                                                       QWidget *parent)
    : QWidget(parent), m_mapSize(mapSize), m_selectionSize(selectionSize),
      m_range(this, !isNegligibleSize(selectionSize.width(), selectionSize.height())),
      m_scaleSlider(new QSlider(Qt::Horizontal)), m_scaleLabel(new QLabel), m_pagesLabel(new QLabel),
      m_preview(new PrintMatrixPreviewView), m_pageFormatPopup(new QComboBox),
      m_pageBorderPopup(new QComboBox) {
    auto *modeGroup = new QButtonGroup(this);
    auto *modes = new QWidget;
    auto *modesLayout = new QVBoxLayout(modes);
    modesLayout->setContentsMargins(0, 0, 0, 0);
    modesLayout->setSpacing(4);
    for (int mode = 0; mode < 4; ++mode) {
        m_modeRadios[mode] = new QRadioButton(localizedString(QString::fromLatin1(modeKeys[mode])));
        modeGroup->addButton(m_modeRadios[mode], mode);
        modesLayout->addWidget(m_modeRadios[mode]);
    }
    QButtonGroup *rangeGroup = m_range.group();
    QWidget *range = m_range.row();

    // 10 % to 300 % in steps of 2 %.
    m_scaleSlider->setRange(0, 145);
    m_scaleSlider->setMinimumWidth(160);
    auto *scale = new QWidget;
    auto *scaleLayout = new QHBoxLayout(scale);
    scaleLayout->setContentsMargins(0, 0, 0, 0);
    scaleLayout->addWidget(m_scaleSlider, 1);
    scaleLayout->addWidget(m_scaleLabel);
    // A minimum width, so that the row shifts less when the percentage gains or loses a digit.
    m_scaleLabel->setMinimumWidth(
        m_scaleLabel->fontMetrics().horizontalAdvance(QStringLiteral("Scale: 300 %")));

    fillPageFormatPopup(m_pageFormatPopup);
    for (const char *key :
         {"page_border_no_border", "page_border_rectangle_border", "page_border_corner_markers"})
        m_pageBorderPopup->addItem(localizedString(QString::fromLatin1(key)));

    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow(localizedString(QStringLiteral("print_mode")), modes);
    form->addRow(localizedString(QStringLiteral("share_dialog_print_range")), range);
    form->addRow(localizedString(QStringLiteral("page_size_caption")), m_pageFormatPopup);
    form->addRow(localizedString(QStringLiteral("page_border_caption")), m_pageBorderPopup);
    form->addRow(QString(), scale);
    form->addRow(localizedString(QStringLiteral("print_dialog_required_pages_title")), m_pagesLabel);

    auto *previewColumn = new QVBoxLayout;
    previewColumn->addWidget(m_preview);
    previewColumn->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(12);
    layout->addLayout(previewColumn);

    // The first use: fit to page, whole map, no border, 100 %.
    m_modeRadios[0]->setChecked(true);
    m_pageBorderPopup->setCurrentIndex(0);
    setTileScale(1.0);

    // Asking whether a value is stored tells a stored 0, which is a valid mode and border, from a
    // missing one, which leaves the first-use choice in place. Modes and borders outside their
    // ranges are ignored.
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    if (defaults.hasStoredValue(QLatin1String(PrintModeKey)))
        setPrintMode(int(defaults.integerForKey(QLatin1String(PrintModeKey))));
    if (defaults.hasStoredValue(QLatin1String(PageFormatKey)))
        setPageFormat(int(defaults.integerForKey(QLatin1String(PageFormatKey))));
    if (defaults.hasStoredValue(QLatin1String(PageBorderKey))) {
        const qint64 border = defaults.integerForKey(QLatin1String(PageBorderKey));
        if (border >= 0 && border < m_pageBorderPopup->count())
            m_pageBorderPopup->setCurrentIndex(int(border));
    }
    if (defaults.hasStoredValue(QLatin1String(TileScaleKey)))
        setTileScale(defaults.doubleForKey(QLatin1String(TileScaleKey)));

    // Switching radio buttons reports both the one going off and the one going on. Reacting to the
    // latter alone gives one recalculation per switch, made when the new choice is already
    // checked.
    connect(modeGroup, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            tileScaleChanged();
    });
    connect(rangeGroup, &QButtonGroup::buttonToggled, this, [this](QAbstractButton *, bool on) {
        if (on)
            tileScaleChanged();
    });
    connect(m_pageFormatPopup, &QComboBox::currentIndexChanged, this,
            &PrintOptionsViewController::tileScaleChanged);
    connect(m_scaleSlider, &QSlider::valueChanged, this, &PrintOptionsViewController::tileScaleChanged);
    // The signals were not yet connected while the values above were set, so this call fills the
    // labels, the matrix and the preview for the first time.
    tileScaleChanged();
}

QRadioButton *PrintOptionsViewController::modeRadio(int mode) const {
    return mode >= 0 && mode < 4 ? m_modeRadios[mode] : nullptr;
}

int PrintOptionsViewController::printMode() const {
    for (int mode = 0; mode < 4; ++mode)
        if (m_modeRadios[mode]->isChecked())
            return mode;
    return 0;
}

void PrintOptionsViewController::setPrintMode(int mode) {
    if (mode >= 0 && mode < 4)
        m_modeRadios[mode]->setChecked(true);
}

int PrintOptionsViewController::sliderValueForTileScale(double scale) {
    return int(std::round((scale * 100 - 10) * 0.5));
}

double PrintOptionsViewController::tileScaleForSliderValue(int value) {
    return (value * 2 + 10) / 100.0;
}

double PrintOptionsViewController::tileScale() const {
    return tileScaleForSliderValue(m_scaleSlider->value());
}

// The slider holds the scale, so the value is rounded to a step and limited to the slider's range:
// 5.0 asks for 245, stops at 145 and reads back as 3.0.
void PrintOptionsViewController::setTileScale(double scale) {
    m_scaleSlider->setValue(sliderValueForTileScale(scale));
}

int PrintOptionsViewController::pageFormat() const {
    return selectedPageFormat(m_pageFormatPopup);
}

void PrintOptionsViewController::setPageFormat(int format) {
    selectPageFormat(m_pageFormatPopup, format);
}

// The numbers follow the order in which the constructor adds the border items. The first item, and
// a popup with nothing selected, give 0.
quint64 PrintOptionsViewController::printOptions() const {
    const int index = m_pageBorderPopup->currentIndex();
    return index == 1 || index == 2 ? quint64(index) : 0;
}

void PrintOptionsViewController::tileScaleChanged() {
    QSizeF area = selectionOnly() ? m_selectionSize : m_mapSize;
    if (isNegligibleSize(area.width(), area.height()))
        area = QSizeF(800, 500);
    QSizeF printArea = visualAreaToPrintBounds(QRectF(QPointF(0, 0), area)).size();
    const int mode = printMode();
    QString scaleText;
    // The two single-page modes build the matrix from the print area alone, without paper or tile
    // scale, and show the mode's name where the percentage would be.
    if (mode == 0 || mode == 1) {
        m_printMatrix = PrintMatrix(printArea);
        scaleText = localizedString(QString::fromLatin1(modeKeys[mode]));
    } else {
        scaleText = LeftToRightMark + QString::asprintf("%.0f%%", tileScale() * 100);
        // The margins come off the width and the height before the grid is calculated, so the
        // tiles are laid out on what is left of the paper.
        const QSizeF page = pageFormatSize(pageFormat()) - QSizeF(PrintPageMargins, PrintPageMargins);
        printArea *= TiledAreaFactor;
        m_printMatrix = PrintUtils::calcPrintMatrix(printArea, page, tileScale());
    }
    m_scaleLabel->setText(localizedString(QStringLiteral("print_dialog_scale_format")).arg(scaleText));
    // Disabling the slider does not change its value, so the tile scale is still there when the
    // user returns to a tiled mode.
    m_scaleSlider->setEnabled(mode == 2 || mode == 3);
    // Total first, then columns by rows: 3 columns and 2 rows with 6 pages read "6: 3 x 2".
    m_pagesLabel->setText(LeftToRightMark + QStringLiteral("%1: %2 x %3")
                                                .arg(m_printMatrix.pages())
                                                .arg(m_printMatrix.columns())
                                                .arg(m_printMatrix.rows()));
    m_preview->setPrintMatrix(m_printMatrix);
}

// Stores the tile scale and border in single-page modes too, so they survive until the next tiled
// print. Narrowing the scale to float does no harm, because loading rounds it to a slider step:
// 0.76 comes back as about 0.75999999 and still lands on 33.
void PrintOptionsViewController::commitSettings() {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setInteger(QLatin1String(PrintModeKey), printMode());
    defaults.setDouble(QLatin1String(TileScaleKey), float(tileScale()));
    defaults.setInteger(QLatin1String(PageFormatKey), pageFormat());
    defaults.setInteger(QLatin1String(PageBorderKey), m_pageBorderPopup->currentIndex());
}

} // namespace quorvix
