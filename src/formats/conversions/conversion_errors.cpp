/*
 * Gives the conversions one short way to report a localized failure, by forwarding to
 * setLocalizedError().
 */
#include "formats/conversions/conversion_errors.h"

#include "platform/quorvix_error.h"

namespace quorvix {

void setConversionError(QuorvixError *error, int code, const char *key, const QString &argument,
                        const QString &failureReason) {
    setLocalizedError(error, code, key, argument, failureReason);
}

} // namespace quorvix
