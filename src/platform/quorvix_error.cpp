/*
 * Builds error values from a code and texts, the localized form looking up its description before
 * handing over to the plain one, and logs failed soft assertions.
 */
#include "platform/quorvix_error.h"

#include <QtGlobal>

#include <cstdarg>

#include "platform/string_table.h"

namespace quorvix {

QuorvixError QuorvixErrorWithDetails(int code, const QString &description, const QString &failureReason) {
    QuorvixError error;
    error.domain = QuorvixErrorDomain;
    error.code = code;
    // Null is tested, not empty: a description of "" still brings its failure reason along.
    if (!description.isNull()) {
        error.description = description;
        error.failureReason = failureReason;
    }
    return error;
}

QuorvixError localizedError(int code, const char *descriptionKey, const QString &argument,
                            const QString &failureReason) {
    QString text = localizedString(QString::fromLatin1(descriptionKey));
    // A null argument leaves any "%1" standing; an empty one replaces it with nothing.
    if (!argument.isNull())
        text = text.arg(argument);
    return QuorvixErrorWithDetails(code, text, failureReason);
}

void softAssertionFailed(const char *format, ...) {
    va_list args;
    va_start(args, format);
    const QString message = QString::vasprintf(format, args);
    va_end(args);
    qWarning("ASSERTION FAILURE: %s", qPrintable(message));
}

} // namespace quorvix
