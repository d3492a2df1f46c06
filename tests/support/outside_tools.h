#pragma once

// Outside programs that judge our output. A test whose judge is missing is
// skipped on a developer's machine and fails on CI (CI set), where
// scripts/setup installs every one of them.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QString>

#include "support/test_support.h"

#define QUORVIX_REQUIRE_TOOL(available, what)                                                                \
    do {                                                                                                     \
        if (!(available)) {                                                                                  \
            if (qEnvironmentVariableIsSet("CI"))                                                             \
                FAIL() << (what) << " missing";                                                              \
            else                                                                                             \
                GTEST_SKIP() << (what) << " missing";                                                        \
        }                                                                                                    \
    } while (0)

namespace quorvix::test {

// The system's Python, whose modules come from Debian packages (a Python of a
// version manager earlier on PATH would not see them).
inline QString systemPython() {
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                 : QStringLiteral("python3");
}

inline bool pythonHasModule(const QString &module) {
    return runTool(systemPython(), {QStringLiteral("-c"), QStringLiteral("import ") + module}).exitCode == 0;
}

// Runs a program inside an X server of its own with one screen of that geometry
// ("1280x800x24"). Xvfb picks a free display number itself (-displayfd), so test
// programs started side by side never race for one, as `xvfb-run -a` can.
inline bool virtualDisplayAvailable() {
    return toolAvailable(QStringLiteral("Xvfb"));
}

inline ToolResult runInVirtualDisplay(const QString &screen, const QString &program, const QStringList &arguments,
                                      int timeoutMs) {
    static const char *const script = R"sh(
screen=$1; shift
file=$(mktemp) || exit 3
Xvfb -displayfd 3 -nolisten tcp -screen 0 "$screen" 3>"$file" >/dev/null 2>&1 &
server=$!
display=
for _ in $(seq 1 1200); do
  read -r display <"$file" 2>/dev/null
  [ -n "$display" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
rm -f "$file"
[ -n "$display" ] || { kill "$server" 2>/dev/null; echo "Xvfb did not start" >&2; exit 3; }
DISPLAY=":$display" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
)sh";
    QStringList all{QStringLiteral("-c"), QString::fromLatin1(script), QStringLiteral("virtual-display"), screen,
                    program};
    all << arguments;
    return runTool(QStringLiteral("bash"), all, QByteArray(), timeoutMs);
}

} // namespace quorvix::test
