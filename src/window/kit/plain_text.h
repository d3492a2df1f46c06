#pragma once

#include <QString>

namespace quorvix {

// Text from files, maps and servers shown where Qt would take markup for rich
// text (tool tips, message boxes' informative text): shown as it is.
QString plainTextForDisplay(const QString &text);

} // namespace quorvix
