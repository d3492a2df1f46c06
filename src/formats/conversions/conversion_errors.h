#pragma once

#include <QString>

#include "platform/quorvix_error_codes.h"

namespace quorvix {

struct QuorvixError;

// Fills *error (when asked for) with the code, the localized text of the key as description (where
// "%1" stands for the argument) and the failure reason.
void setConversionError(QuorvixError *error, int code, const char *key, const QString &argument = QString(),
                        const QString &failureReason = QString());

} // namespace quorvix
