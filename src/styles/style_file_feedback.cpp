/*
 * Routes a failure to save a style file to one process-wide reporter, or to the warning log while
 * none is installed.
 */
#include "styles/style_file_feedback.h"

#include <QDebug>

namespace quorvix {

namespace {
StyleFileFailureReporter &reporterSlot() {
    static StyleFileFailureReporter reporter;
    return reporter;
}
} // namespace

// Passing an empty function brings the log output back.
void setStyleFileFailureReporter(StyleFileFailureReporter reporter) {
    reporterSlot() = std::move(reporter);
}

void reportStyleFileFailure(const QuorvixError &error) {
    if (reporterSlot())
        reporterSlot()(error);
    else
        qWarning().noquote() << "ERROR: " + error.description + QLatin1Char(' ') + error.failureReason;
}

} // namespace quorvix
