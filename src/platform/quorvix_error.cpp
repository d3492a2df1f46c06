#include "platform/quorvix_error.h"

namespace quorvix {

QuorvixError QuorvixErrorWithDetails(int code, const QString &description, const QString &failureReason) {
    QuorvixError error;
    error.domain = QuorvixErrorDomain;
    error.code = code;
    if (!description.isNull()) {
        error.description = description;
        error.failureReason = failureReason;
    }
    return error;
}

} // namespace quorvix
