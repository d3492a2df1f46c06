#pragma once

#include <QDateTime>

namespace quorvix {

// Date comparisons with a tolerance. The double forms take seconds on any one
// time line (for instance seconds since the epoch) and keep sub-millisecond
// precision; the QDateTime forms work at its millisecond resolution.

// Whether the two dates differ by less than eps seconds, in either direction.
bool isEqualToDate(double seconds, double otherSeconds, double eps);
bool isEqualToDate(const QDateTime &date, const QDateTime &other, double eps);

// Whether the two dates differ by less than a millisecond.
bool isPracticallyEqualToDate(double seconds, double otherSeconds);
bool isPracticallyEqualToDate(const QDateTime &date, const QDateTime &other);

} // namespace quorvix
