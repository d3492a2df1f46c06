#pragma once

#include <QDateTime>

namespace quorvix {

// The time the cloud services plan their work by, and how long a timer of the
// event loop waits for a span of that time. The system clock answers the
// wall-clock time and waits the span itself; tests hand the services a clock
// of their own that runs faster, so a day of polling passes in milliseconds.
class CloudClock {
public:
    virtual ~CloudClock() = default;
    static CloudClock *systemClock();

    virtual QDateTime now() const;
    // Milliseconds a QTimer waits for `seconds` of this clock (at least 0).
    virtual int timerInterval(double seconds) const;
};

} // namespace quorvix
