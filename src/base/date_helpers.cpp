/*
 * Compares two dates by the size of their difference against a strict tolerance in seconds; the
 * practical forms pass one fixed tolerance to the general ones.
 */
#include "base/date_helpers.h"

#include <cmath>

namespace quorvix {

namespace {
constexpr double kPracticalEqualitySeconds = 0.001;
}

bool isEqualToDate(double seconds, double otherSeconds, double eps) {
    return std::fabs(seconds - otherSeconds) < eps;
}

bool isEqualToDate(const QDateTime &date, const QDateTime &other, double eps) {
    if (!date.isValid() || !other.isValid())
        return false;
    // msecsTo() counts whole milliseconds, so with a 0.001 tolerance just a difference of 0
    // passes.
    return std::fabs(double(date.msecsTo(other)) / 1000.0) < eps;
}

bool isPracticallyEqualToDate(double seconds, double otherSeconds) {
    return isEqualToDate(seconds, otherSeconds, kPracticalEqualitySeconds);
}

bool isPracticallyEqualToDate(const QDateTime &date, const QDateTime &other) {
    return isEqualToDate(date, other, kPracticalEqualitySeconds);
}

} // namespace quorvix
