/*
 * Shows the stored picture size and density and saves both whenever the user changes either one.
 * loadView fills the popup and the radio buttons from CustomImageSettings and then connects both
 * to imageOptionsChanged. That method reads the two controls again and writes them back together.
 * The static size methods only pass their calls on to ImageSizePopupButtons, so the list of sizes
 * and the rule for selecting one are changed there.
 */
#include "app/preferences/image_settings_view_controller.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/preferences/preferences_icons.h"
#include "model/custom_image_settings.h"
#include "model/image_utilities.h"
#include "panels/pictures/image_link_panel.h"
#include "platform/string_table.h"

namespace quorvix {

QV2ImageSettingsViewController::QV2ImageSettingsViewController(QWidget *parent)
    : PreferencesPane({"ImageOptions", "pictures", "image_settings_dialog_title"}, parent) {}

void QV2ImageSettingsViewController::applyThumbnailImageSizes(QComboBox *popup) {
    ImageSizePopupButtons::applyThumbnailImageSizes(popup);
}

void QV2ImageSettingsViewController::setImageSize(qint64 size, QComboBox *popup) {
    ImageSizePopupButtons::setImageSize(size, popup);
}

qint64 QV2ImageSettingsViewController::getImageSizeFromPopup(const QComboBox *popup) {
    return ImageSizePopupButtons::getImageSizeFromPopup(popup);
}

void QV2ImageSettingsViewController::loadView() {
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    imageSizeLabel = new QLabel(text("default_image_size"), this);
    imageSizeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    thumbnailSizePopup = new QComboBox(this);
    thumbnailSizePopup->setObjectName(QStringLiteral("thumbnailSizePopup"));
    // The sizes have to be in the popup before setImageSize can select one of them.
    applyThumbnailImageSizes(thumbnailSizePopup);
    setImageSize(CustomImageSettings::customImageSettings().thumbnailSize(), thumbnailSizePopup);
    grid->addWidget(imageSizeLabel, 0, 0);
    grid->addWidget(thumbnailSizePopup, 0, 1, Qt::AlignLeft);

    densityLabel = new QLabel(text("image_density_caption"), this);
    densityLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    densityRadio300dpi = new QRadioButton(text("image_density_default"), this);
    densityRadio240dpi = new QRadioButton(QStringLiteral("240 dpi"), this);
    densityRadio160dpi = new QRadioButton(text("image_density_default_160"), this);
    densityRadio96dpi = new QRadioButton(QStringLiteral("96 dpi"), this);
    // Keeps one radio button on at a time and offers a single buttonClicked signal for all four.
    auto *group = new QButtonGroup(this);
    auto *radios = new QVBoxLayout;
    for (QRadioButton *radio :
         {densityRadio300dpi, densityRadio240dpi, densityRadio160dpi, densityRadio96dpi}) {
        group->addButton(radio);
        radios->addWidget(radio);
    }
    grid->addWidget(densityLabel, 1, 0);
    grid->addLayout(radios, 1, 1);
    grid->setColumnMinimumWidth(1, 260);
    setDefaultDensity(CustomImageSettings::customImageSettings().defaultDensity());

    // This signal and buttonClicked come only from user actions, so filling in the controls from
    // code does not save anything.
    connect(thumbnailSizePopup, &QComboBox::activated, this,
            &QV2ImageSettingsViewController::imageOptionsChanged);
    connect(group, &QButtonGroup::buttonClicked, this, &QV2ImageSettingsViewController::imageOptionsChanged);
}

// Picks the nearest button by fixed limits, each lower range ending just before its limit: 150
// turns on 160 dpi, 200 turns on 240 and 270 turns on 300. A stored 150 is saved as 160 the next
// time the user changes an option.
void QV2ImageSettingsViewController::setDefaultDensity(qint64 dpi) {
    QRadioButton *radio = dpi < 130   ? densityRadio96dpi
                          : dpi < 200 ? densityRadio160dpi
                          : dpi < 270 ? densityRadio240dpi
                                      : densityRadio300dpi;
    // The radio buttons are null before loadView, and the call then does nothing.
    if (radio)
        radio->setChecked(true);
}

int QV2ImageSettingsViewController::defaultDensity() const {
    if (densityRadio300dpi && densityRadio300dpi->isChecked())
        return 300;
    if (densityRadio240dpi && densityRadio240dpi->isChecked())
        return 240;
    if (densityRadio96dpi && densityRadio96dpi->isChecked())
        return 96;
    // Covers the 160 dpi button and also the case where the buttons do not exist yet.
    return 160;
}

// Both values go into one call, so changing the size also stores the density that is shown, and
// the reverse. The popup must exist, so this is for use after loadView.
void QV2ImageSettingsViewController::imageOptionsChanged() {
    CustomImageSettings::customImageSettings().setThumbnailSize(getImageSizeFromPopup(thumbnailSizePopup),
                                                                defaultDensity());
}

} // namespace quorvix
