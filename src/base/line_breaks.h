#pragma once

#include <QString>

namespace quorvix {

// Turns every kind of line break (LF, VT, FF, CR, NEL, U+2028, U+2029) into
// "\n"; a carriage return directly followed by a line feed is one break.
QString normalizeLineBreaks(const QString &text);

} // namespace quorvix
