/*
 * Gives the current UTC time and turns a span in seconds into a timer interval.
 */
#include "store/cloud/cloud_clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvix {

CloudClock *CloudClock::systemClock() {
    static CloudClock clock;
    return &clock;
}

QDateTime CloudClock::now() const {
    return QDateTime::currentDateTimeUtc();
}

int CloudClock::timerInterval(double seconds) const {
    // Rounding up keeps a short wait from becoming none: 0.0004 seconds gives 1 ms, not 0.
    const double ms = std::ceil(seconds * 1000.0);
    return int(std::clamp(ms, 0.0, double(std::numeric_limits<int>::max())));
}

} // namespace quorvix
