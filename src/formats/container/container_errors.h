#pragma once

#include "platform/quorvix_error_codes.h"

#include <QString>

namespace quorvix {

struct QuorvixError;

// Fills *error (when asked for) with the code and the localized text of the
// key, where "%1" stands for the argument.
void setContainerError(QuorvixError *error, int code, const char *key, const QString &argument = QString());

} // namespace quorvix
