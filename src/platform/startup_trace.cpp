#include "platform/startup_trace.h"

#include <QFile>

#include <cmath>
#include <ctime>
#include <unistd.h>

namespace quorvix {

Q_LOGGING_CATEGORY(lcStartup, "quorvix.startup", QtWarningMsg)

namespace {

double monotonicMilliseconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The process's start on the boot clock, from /proc (in clock ticks).
double processStartMilliseconds() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command's closing parenthesis; the start is the 22nd field.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return -1;
    return fields.at(19).toDouble() * 1e3 / double(sysconf(_SC_CLK_TCK));
}

// When the program's own initialisation began: after loading and relocation.
const double initialisedAt = monotonicMilliseconds(CLOCK_BOOTTIME);

} // namespace

void traceStartupStep(const char *step) {
    if (!lcStartup().isDebugEnabled())
        return;
    static const double started = processStartMilliseconds();
    static bool first = true;
    if (std::exchange(first, false))
        qCDebug(lcStartup, "%8.1f ms  loaded (process start, to 10 ms)", initialisedAt - started);
    qCDebug(lcStartup, "%8.1f ms  %s  (clock %.1f)", monotonicMilliseconds(CLOCK_BOOTTIME) - started, step,
            std::fmod(monotonicMilliseconds(CLOCK_REALTIME), 1e5));
}

} // namespace quorvix
