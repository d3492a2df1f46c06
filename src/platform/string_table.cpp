#include "platform/string_table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace quorvix {

QString resourceDirectory() {
    static const QString dir = [] {
        const QString fromEnv = qEnvironmentVariable("QUORVIX_RESOURCES");
        if (!fromEnv.isEmpty() && QDir(fromEnv).exists())
            return fromEnv;
        if (QCoreApplication::instance()) {
            const QString installed = QDir(QCoreApplication::applicationDirPath())
                                          .filePath(QStringLiteral("../share/quorvix/resources"));
            if (QDir(installed).exists())
                return QDir::cleanPath(installed);
        }
        return QStringLiteral(QUORVIX_RESOURCE_DIR);
    }();
    return dir;
}

namespace {

// Lines of the form:  "key" = "text";   with \" \\ \n escapes; // comments.
QHash<QString, QString> loadTable() {
    QHash<QString, QString> table;
    const QDir dir(resourceDirectory() + QStringLiteral("/strings/en"));
    static const QRegularExpression line(
        QStringLiteral(R"re(^\s*"((?:[^"\\]|\\.)*)"\s*=\s*"((?:[^"\\]|\\.)*)"\s*;)re"));
    for (const QString &name : dir.entryList({QStringLiteral("*.strings")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (const QString &l : lines) {
            const auto m = line.match(l);
            if (!m.hasMatch())
                continue;
            QString text = m.captured(2);
            text.replace(QLatin1String("\\n"), QLatin1String("\n"));
            text.replace(QLatin1String("\\\""), QLatin1String("\""));
            text.replace(QLatin1String("\\\\"), QLatin1String("\\"));
            table.insert(m.captured(1), text);
        }
    }
    return table;
}

} // namespace

QString localizedString(const QString &key) {
    static const QHash<QString, QString> table = loadTable();
    const auto it = table.constFind(key);
    return it == table.cend() ? key : it.value();
}

} // namespace quorvix
