/*
 * Shows a one-row form with a density popup and turns the user's pick into an image scale factor;
 * the popup holds the only state, so each getter reads the current selection.
 */
#include "formats/ui/slides_export_view_controller.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>

#include "formats/ui/image_export_quality.h"
#include "platform/string_table.h"

namespace quorvix {

SlidesExportViewController::SlidesExportViewController(QWidget *parent)
    : QWidget(parent),
      m_qualityLabel(new QLabel(localizedString(QStringLiteral("share_dialog_png_density")))),
      m_qualityPopup(new QComboBox) {
    fillImageQualityPopup(m_qualityPopup);
    // Adding the label and popup to this layout makes them children of this widget, which then
    // deletes them.
    auto *form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow(m_qualityLabel, m_qualityPopup);
}

int SlidesExportViewController::selectedImageQuality() const {
    // The qualification picks the free function; the bare name would find this method.
    return quorvix::selectedImageQuality(m_qualityPopup);
}

double SlidesExportViewController::imageScaleFactor() const {
    return imageExportScaleFactor(selectedImageQuality());
}

} // namespace quorvix
