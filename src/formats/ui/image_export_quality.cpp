/*
 * Fills the density popups and translates between their items and the density tags, which are kept
 * as item data so that no caller depends on an item's position.
 */
#include "formats/ui/image_export_quality.h"

#include <QComboBox>

#include "platform/string_table.h"

namespace quorvix {

void fillImageQualityPopup(QComboBox *popup) {
    static const struct {
        int tag;
        const char *key;
    } items[] = {
        {ImageExportQualityNormal, "share_dialog_png_normal_density"},
        {ImageExportQualityMediumHigh, "share_dialog_png_medium_high_density"},
        {ImageExportQualityHigh, "share_dialog_png_high_density"},
        {ImageExportQualityExtraHigh, "share_dialog_png_xhigh_density"},
    };
    // Clearing first lets a popup be filled again without duplicates.
    popup->clear();
    for (const auto &item : items)
        popup->addItem(localizedString(QString::fromLatin1(item.key)), item.tag);
    popup->setCurrentIndex(0);
}

int selectedImageQuality(const QComboBox *popup) {
    if (!popup || popup->currentIndex() < 0)
        return ImageExportQualityNormal;
    const int tag = popup->currentData().toInt();
    // Item data that is no number reads as 0 and so falls back to normal density too.
    return tag >= 1 ? tag : int(ImageExportQualityNormal);
}

bool selectImageQuality(QComboBox *popup, int quality) {
    // Searches by tag: 6 finds index 3.
    const int index = popup->findData(quality);
    if (index < 0)
        return false;
    popup->setCurrentIndex(index);
    return true;
}

} // namespace quorvix
