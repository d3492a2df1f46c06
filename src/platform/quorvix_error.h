#pragma once

#include <QString>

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

// Fills *error when the caller asked for one.
inline void setError(QuorvixError *error, const QuorvixError &value) {
    if (error)
        *error = value;
}

} // namespace quorvix
