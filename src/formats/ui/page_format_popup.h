#pragma once

class QComboBox;

namespace quorvix {

// The paper-size popup of the outline and print options: one item per page format, in code order.

// Fills the popup with every page format by name and selects A4.
void fillPageFormatPopup(QComboBox *popup);
// The selected page format; the first without a selection.
int selectedPageFormat(const QComboBox *popup);
// Selects a page format; a code outside the list changes nothing.
void selectPageFormat(QComboBox *popup, int format);

} // namespace quorvix
