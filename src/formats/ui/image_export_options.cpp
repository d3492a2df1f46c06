/*
 * Holds the widgets for choosing an export's range, density and transparency and derives from them
 * the pixel size of the bitmap. A change of range or density emits changed(); the owning view
 * answers with refresh(), passing what its format supports and getting back whether the picture
 * size is valid. A view built on ImageOptionsView calls makeForm() first and then
 * addImageOptionRows(), which places the shared rows at the end of that form.
 */
#include "formats/ui/image_export_options.h"

#include <cmath>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

#include "formats/document/export_formats.h"
#include "formats/ui/image_export_quality.h"
#include "model/image_utilities.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"

namespace quorvix {

QColor tooLargeLabelColor() {
    return QColor(215, 0, 21);
}

// The group is a child of `owner`, but the row and its radios have no owner until addRangeRow()
// puts the row into a form.
RangeChoice::RangeChoice(QObject *owner, bool allowSelection, const char *selectionTitleKey)
    : m_allowSelection(allowSelection),
      m_wholeMapRadio(new QRadioButton(localizedString(QStringLiteral("share_dialog_print_range_mindmap")))),
      m_selectionRadio(new QRadioButton(localizedString(QString::fromLatin1(selectionTitleKey)))),
      m_row(new QWidget), m_group(new QButtonGroup(owner)) {
    auto *layout = new QHBoxLayout(m_row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_wholeMapRadio);
    layout->addWidget(m_selectionRadio);
    layout->addStretch();
    m_group->addButton(m_wholeMapRadio);
    m_group->addButton(m_selectionRadio);
    // Checked before ImageExportOptions connects to the group, so this first choice emits no
    // changed().
    m_wholeMapRadio->setChecked(true);
    m_selectionRadio->setEnabled(allowSelection);
}

bool RangeChoice::selectionOnly() const {
    return m_allowSelection && m_selectionRadio->isChecked();
}

// A selection counts as present when its size differs from 0 × 0.
ImageExportOptions::ImageExportOptions(const QSizeF &imageSize, const QSizeF &selectionSize, QObject *parent)
    : QObject(parent), m_imageSize(imageSize), m_selectionSize(selectionSize),
      m_range(this, selectionSize != QSizeF(0, 0)) {
    m_rangeLabel = new QLabel(localizedString(QStringLiteral("share_dialog_export_range")));

    m_qualityLabel = new QLabel(localizedString(QStringLiteral("share_dialog_png_density")));
    m_qualityPopup = new QComboBox;
    fillImageQualityPopup(m_qualityPopup);
    m_transparentCheck = new QCheckBox(localizedString(QStringLiteral("transparent_background_title")));
    m_sizeLabel = new QLabel;
    m_sizeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // Switching between the radios toggles two buttons, one off and one on. Only the one going on
    // is passed along, so a switch emits changed() once.
    connect(m_range.group(), &QButtonGroup::buttonToggled, this, [this](QAbstractButton *, bool on) {
        if (on)
            emit changed();
    });
    // Connected after the popup was filled, so filling it emits nothing.
    connect(m_qualityPopup, &QComboBox::currentIndexChanged, this, &ImageExportOptions::changed);
}

void ImageExportOptions::addRangeRow(QFormLayout *form) {
    form->addRow(m_rangeLabel, m_range.row());
}

// Remembers the form so that refresh() can hide whole rows, the density's label included.
void ImageExportOptions::addImageRows(QFormLayout *form) {
    m_imageForm = form;
    form->addRow(m_qualityLabel, m_qualityPopup);
    form->addRow(QString(), m_transparentCheck);
    form->addRow(QString(), m_sizeLabel);
}

int ImageExportOptions::selectedImageQuality() const {
    // The qualifier is needed: inside the class the plain name finds this member, which hides the
    // free function.
    return quorvix::selectedImageQuality(m_qualityPopup);
}

double ImageExportOptions::imageScaleFactor() const {
    return imageExportScaleFactor(selectedImageQuality());
}

// Reads the radio alone. refresh() moves the choice back to the whole map when no selection is
// offered, so after a refresh a true answer means that the selection is available.
bool ImageExportOptions::selectionOnly() const {
    return m_range.selectionRadio()->isChecked();
}

bool ImageExportOptions::transparentBackground() const {
    return m_transparentCheck->isChecked();
}

// Scales the points of the chosen range: 100.3 × 50 points at tag 3 (scale 1.5) give 150.45 × 75,
// rounded to 150 × 75.
QSizeF ImageExportOptions::pixelSize() const {
    const QSizeF points = selectionOnly() ? m_selectionSize : m_imageSize;
    const double scale = imageScaleFactor();
    // Whole pixels, rounded as the export makes the picture.
    return QSizeF(std::round(points.width() * scale), std::round(points.height() * scale));
}

// The range is settled first, because pixelSize() reads the selection radio and would otherwise
// measure a range the format does not offer.
bool ImageExportOptions::refresh(bool formatOffersSelection, bool bitmap) {
    const bool selectable = m_range.allowSelection() && formatOffersSelection;
    m_range.selectionRadio()->setEnabled(selectable);
    if (!selectable && !m_range.wholeMapRadio()->isChecked()) {
        // With the group's signals blocked the radios still switch, but no changed() goes out,
        // which would make the owning view call refresh() again from inside this one.
        const QSignalBlocker blocker(m_range.group());
        m_range.wholeMapRadio()->setChecked(true);
    }

    const QSizeF pixels = pixelSize();
    // Judged for every format, so a caller that makes no bitmap has to disregard the answer.
    const bool valid = isValidPngImageSize(pixels.width(), pixels.height());
    // Twelve significant digits keep large sizes out of exponent notation; with the default of
    // six, 1234567 would read 1.23457e+06.
    QString text =
        localizedString(QStringLiteral("image_size_width_x_height_fmt"))
            .arg(QString::number(pixels.width(), 'g', 12), QString::number(pixels.height(), 'g', 12));
    QPalette palette = m_sizeLabel->palette();
    if (valid) {
        // Only WindowText is ever replaced, so the placeholder colour is still there to return to
        // after the picture was too large.
        palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    } else {
        text = QStringLiteral("%1\n%2").arg(text,
                                            localizedString(QStringLiteral("share_dialog_image_too_large")));
        palette.setColor(QPalette::WindowText, tooLargeLabelColor());
    }
    m_sizeLabel->setText(text);
    m_sizeLabel->setPalette(palette);

    if (m_imageForm) {
        m_imageForm->setRowVisible(m_qualityPopup, bitmap);
        m_imageForm->setRowVisible(m_transparentCheck, bitmap);
        m_imageForm->setRowVisible(m_sizeLabel, bitmap);
    } else {
        // Without a form there are no rows to hide, so the label and the three controls are
        // switched one by one.
        for (QWidget *w : {static_cast<QWidget *>(m_qualityLabel), static_cast<QWidget *>(m_qualityPopup),
                           static_cast<QWidget *>(m_transparentCheck), static_cast<QWidget *>(m_sizeLabel)})
            w->setVisible(bitmap);
    }
    return valid;
}

void ImageExportOptions::restoreImageChoices(const char *qualityKey, const char *transparentKey) {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // A stored tag that the popup does not have leaves the density as it is, since
    // selectImageQuality() then changes nothing. The transparency box is set in either case.
    const qint64 quality = defaults.integerForKey(QLatin1String(qualityKey));
    if (quality > 0)
        selectImageQuality(m_qualityPopup, int(quality));
    m_transparentCheck->setChecked(defaults.boolForKey(QLatin1String(transparentKey)));
}

void ImageExportOptions::storeImageChoices(const char *qualityKey, const char *transparentKey) const {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // Stores the tag and not the popup index, so extra high density is kept as 6 although it is
    // the fourth item.
    defaults.setInteger(QLatin1String(qualityKey), selectedImageQuality());
    defaults.setBool(QLatin1String(transparentKey), transparentBackground());
}

// The order is part of the layout: the share view places these entries four to a column and puts
// its viewer box under the last one.
const OfferedExportFormat cOfferedExportFormats[8] = {
    {ExportFormatPdf, "share_dialog_pdf"},     {ExportFormatPng, "share_dialog_png"},
    {ExportFormatEps, "share_dialog_eps"},     {ExportFormatHtml, "share_dialog_html"},
    {ExportFormatTxt, "share_dialog_txt"},     {ExportFormatOpml, "share_dialog_opml"},
    {ExportFormatMm, "share_dialog_freemind"}, {ExportFormatQvrx, "share_dialog_qvrx"},
};

// The options object is a child of the view and goes away with it.
ImageOptionsView::ImageOptionsView(const QSizeF &imageSize, const QSizeF &selectionSize, QWidget *parent)
    : QWidget(parent), m_imageOptions(new ImageExportOptions(imageSize, selectionSize, this)) {}

QFormLayout *ImageOptionsView::makeForm() {
    // Constructing the form with `this` installs it as the view's layout. A widget takes one
    // layout only, so call this once per view.
    auto *form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    return form;
}

void ImageOptionsView::addImageOptionRows(QFormLayout *form) {
    m_imageOptions->addRangeRow(form);
    m_imageOptions->addImageRows(form);
}

int ImageOptionsView::selectedImageQuality() const {
    return m_imageOptions->selectedImageQuality();
}

double ImageOptionsView::imageScaleFactor() const {
    return m_imageOptions->imageScaleFactor();
}

bool ImageOptionsView::selectionOnly() const {
    return m_imageOptions->selectionOnly();
}

bool ImageOptionsView::transparentBackground() const {
    return m_imageOptions->transparentBackground();
}

} // namespace quorvix
