#pragma once

class QComboBox;

namespace quorvix {

// The density of an exported bitmap: the tag of an item of the density popups.
// The scale factor is the tag × 0.5.
enum ImageExportQuality : int {
    ImageExportQualityNormal = 2,     // 1.0
    ImageExportQualityMediumHigh = 3, // 1.5
    ImageExportQualityHigh = 4,       // 2.0
    ImageExportQualityExtraHigh = 6,  // 3.0
};

inline double imageExportScaleFactor(int quality) {
    return quality * 0.5;
}

// Fills a density popup with the four densities (their tags as item data) and
// selects the first.
void fillImageQualityPopup(QComboBox *popup);
// The tag of the selected item; normal density without a popup, without a
// selection or for a tag below 1.
int selectedImageQuality(const QComboBox *popup);
// Selects the item with that tag; false (nothing changed) when there is none.
bool selectImageQuality(QComboBox *popup, int quality);

} // namespace quorvix
