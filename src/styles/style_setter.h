#pragma once

#include "styles/element_style.h"

namespace quorvix {

// What every property setter of a style does: stores the value and, when it
// differs from the one held, reports the change.
template <typename T> void storeAndReport(ElementStyle *style, T &field, const T &value) {
    if (storeIfChanged(field, value))
        style->changed();
}

} // namespace quorvix
