#include "platform/string_table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringTokenizer>

#include <future>
#include <mutex>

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

bool isBlank(QChar c) {
    const char16_t u = c.unicode();
    return u == ' ' || (u >= '\t' && u <= '\r');
}

// A quoted string from `at` (on its opening quote): its characters as written, escapes kept;
// false without the closing quote. `at` ends past the closing quote.
bool quoted(QStringView line, qsizetype &at, QString *written) {
    if (at >= line.size() || line[at] != u'"')
        return false;
    const qsizetype begin = ++at;
    while (at < line.size() && line[at] != u'"') {
        if (line[at] == u'\\' && ++at >= line.size())
            return false;
        ++at;
    }
    if (at >= line.size())
        return false;
    *written = line.sliced(begin, at - begin).toString();
    ++at;
    return true;
}

// A line of the form  "key" = "text";  (anything may follow the semicolon).
bool parseLine(QStringView line, QString *key, QString *text) {
    qsizetype at = 0;
    const auto skipBlanks = [&] {
        while (at < line.size() && isBlank(line[at]))
            ++at;
    };
    skipBlanks();
    if (!quoted(line, at, key))
        return false;
    skipBlanks();
    if (at >= line.size() || line[at] != u'=')
        return false;
    ++at;
    skipBlanks();
    if (!quoted(line, at, text))
        return false;
    skipBlanks();
    return at < line.size() && line[at] == u';';
}

// Lines of the form:  "key" = "text";   with \" \\ \n escapes; // comments.
QHash<QString, QString> loadTable() {
    QHash<QString, QString> table;
    // About 1,200 texts today: one allocation instead of growing step by step.
    table.reserve(2048);
    const QDir dir(resourceDirectory() + QStringLiteral("/strings/en"));
    for (const QString &name : dir.entryList({QStringLiteral("*.strings")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString contents = QString::fromUtf8(file.readAll());
        QString key, text;
        for (const QStringView l : QStringTokenizer(contents, u'\n')) {
            if (!parseLine(l, &key, &text))
                continue;
            if (text.contains(u'\\')) {
                text.replace(QLatin1String("\\n"), QLatin1String("\n"));
                text.replace(QLatin1String("\\\""), QLatin1String("\""));
                text.replace(QLatin1String("\\\\"), QLatin1String("\\"));
            }
            table.insert(key, text);
        }
    }
    return table;
}

// The table's reading, started by the first lookup or ahead of it on a thread of its own.
struct TableReading {
    std::once_flag started;
    std::shared_future<QHash<QString, QString>> table;
};

TableReading &tableReading() {
    static TableReading reading;
    return reading;
}

} // namespace

void preloadLocalizedStrings() {
    resourceDirectory(); // found on this thread, beside the application object
    TableReading &reading = tableReading();
    std::call_once(reading.started,
                   [&reading] { reading.table = std::async(std::launch::async, loadTable).share(); });
}

QString localizedString(const QString &key) {
    static const QHash<QString, QString> table = [] {
        TableReading &reading = tableReading();
        std::call_once(reading.started,
                       [&reading] { reading.table = std::async(std::launch::deferred, loadTable).share(); });
        return reading.table.get();
    }();
    const auto it = table.constFind(key);
    return it == table.cend() ? key : it.value();
}

} // namespace quorvix
