#pragma once

#include <QLoggingCategory>

namespace quorvix {

// Start-up steps with the milliseconds since the process started, for finding
// where a start spends its time. Off unless the "quorvix.startup" category is
// switched on (QT_LOGGING_RULES="quorvix.startup.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcStartup)

void traceStartupStep(const char *step);

} // namespace quorvix
