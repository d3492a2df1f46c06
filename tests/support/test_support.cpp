#include "test_support.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace quorvix::test {

QString dataPath(const QString &relative) {
    const QString base = QStringLiteral(QUORVIX_TEST_DATA_DIR);
    return relative.isEmpty() ? base : QDir(base).filePath(relative);
}

ToolResult runTool(const QString &program, const QStringList &arguments, const QByteArray &input, int timeoutMs) {
    ToolResult result;
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs))
        return result;
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(timeoutMs);
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

bool toolAvailable(const QString &program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

} // namespace quorvix::test
