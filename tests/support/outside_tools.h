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

} // namespace quorvix::test
