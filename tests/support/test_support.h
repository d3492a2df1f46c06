#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable values in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) {
    *os << '{';
    for (const QString &s : l)
        *os << " \"" << s.toStdString() << '"';
    *os << " }";
}

namespace quorvix::test {

// Folder of the checked-in fixtures (tests/data).
QString dataPath(const QString &relative = QString());

struct ToolResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs an outside program (xmllint, unzip, sha1sum, python3 ...) and waits for it.
ToolResult runTool(const QString &program, const QStringList &arguments, const QByteArray &input = QByteArray(),
                   int timeoutMs = 60000);

bool toolAvailable(const QString &program);

} // namespace quorvix::test
