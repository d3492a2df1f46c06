#pragma once

#include "platform/quorvix_error.h"

#include <functional>

namespace quorvix {

// Where a style file that could not be written (a custom style sheet, a preset list, the sheets'
// display order, an export) is reported. The style files are saved as a side effect of other
// work, so nothing else would tell the user. The core installs a reporter that shows the error
// through the feedback centre; without one the failure goes to the diagnostic log.
using StyleFileFailureReporter = std::function<void(const QuorvixError &error)>;

void setStyleFileFailureReporter(StyleFileFailureReporter reporter);
void reportStyleFileFailure(const QuorvixError &error);

} // namespace quorvix
