#pragma once

#include <QString>

#include "platform/quorvix_error_codes.h"

namespace quorvix {

// The program's own error value. Operations that can fail return false or a
// null result and fill an optional QuorvixError out-parameter.
struct QuorvixError {
    QString domain;
    int code = 0;
    QString description;   // empty when none was given
    QString failureReason; // empty when none was given

    bool isNull() const { return domain.isEmpty(); }
};

inline const QString QuorvixErrorDomain = QStringLiteral("QuorvixErrorDomain");

// Builds an error in "QuorvixErrorDomain". As with a dictionary built from
// pairs, a missing description also drops the failure reason.
QuorvixError QuorvixErrorWithDetails(int code, const QString &description = QString(),
                                     const QString &failureReason = QString());

// An error whose description is the string-table text of `descriptionKey`,
// with "%1" in it replaced by `argument` when one is given, and whose failure
// reason is `failureReason` as given (often another localized text).
QuorvixError localizedError(int code, const char *descriptionKey, const QString &argument = QString(),
                            const QString &failureReason = QString());

// Fills *error when the caller asked for one.
inline void setError(QuorvixError *error, const QuorvixError &value) {
    if (error)
        *error = value;
}

// Fills *error, when the caller asked for one, with localizedError().
inline void setLocalizedError(QuorvixError *error, int code, const char *descriptionKey,
                              const QString &argument = QString(), const QString &failureReason = QString()) {
    if (error)
        *error = localizedError(code, descriptionKey, argument, failureReason);
}

} // namespace quorvix

// For the lines that must never run: when `condition` does not hold, writes
// "ASSERTION FAILURE: " and the message (a printf format with its arguments)
// to the diagnostic log and goes on; the statement after it decides what the
// caller does instead.
#define QUORVIX_SOFT_ASSERT(condition, ...)                                                            \
    ((condition) ? true : (::quorvix::softAssertionFailed(__VA_ARGS__), false))

namespace quorvix {
void softAssertionFailed(const char *format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(1, 2);
} // namespace quorvix
