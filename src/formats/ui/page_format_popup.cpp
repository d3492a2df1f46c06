/*
 * Keeps popup rows and page format codes identical, so a row's index serves as its code and no
 * item data is needed.
 */
#include "formats/ui/page_format_popup.h"

#include <QComboBox>

#include "base/page_format.h"

namespace quorvix {

void fillPageFormatPopup(QComboBox *popup) {
    for (int format = 0; format <= lastPageFormat(); ++format)
        popup->addItem(pageFormatName(format));
    popup->setCurrentIndex(PageFormatA4);
}

// Qt reports -1 without a selection.
int selectedPageFormat(const QComboBox *popup) {
    return qMax(0, popup->currentIndex());
}

void selectPageFormat(QComboBox *popup, int format) {
    if (format >= 0 && format < popup->count())
        popup->setCurrentIndex(format);
}

} // namespace quorvix
