/*
 * Loads and saves lists of strings as property-list files, with a single route for write failures.
 * A list becomes XML bytes, which the byte writer puts on disk after making the folder. Whichever
 * step fails, the reason ends up in the log, the feedback centre and the caller's error. Reading
 * reports nothing beyond an empty answer.
 */
#include "model/user_file_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariantList>

#include "model/feedback_center.h"
#include "platform/atomic_file.h"
#include "platform/property_list_helpers.h"
#include "platform/string_table.h"

namespace quorvix {

namespace {
constexpr qint64 kMaxUserFileSize = 4 * 1024 * 1024;
}

std::optional<QStringList> readStringArrayFile(const QString &path) {
    QFile file(path);
    // A file of exactly 4194304 bytes is still read; one byte more is refused before its contents
    // are loaded.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxUserFileSize)
        return std::nullopt;
    const QVariant value = propertyListWithData(file.readAll());
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList strings;
    // An array of "a", 5 and "b" gives "a" and "b"; an empty array gives an empty list, not
    // nullopt.
    for (const QVariant &item : value.toList())
        if (item.typeId() == QMetaType::QString)
            strings.append(item.toString());
    return strings;
}

bool writeUserFile(const QString &path, const QByteArray &data, int code, const char *messageKey,
                   QuorvixError *error) {
    QString reason;
    bool written = false;
    // Only null data counts as nothing to write; empty data that isn't null goes on to the file.
    if (data.isNull()) {
        reason = QStringLiteral("nothing to write");
    } else if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        reason = QStringLiteral("the folder could not be made");
    } else {
        written = writeFileAtomically(path, data, &reason);
    }
    // On success the caller's error is left untouched.
    if (written)
        return true;
    const QuorvixError failure = localizedError(code, messageKey, QDir::toNativeSeparators(path), reason);
    qWarning("Could not write %s: %s", qPrintable(path), qPrintable(reason));
    FeedbackCenter::feedbackCenter().addItemWithTitle(
        localizedString(QStringLiteral("user_file_not_saved_title")),
        failure.description + QLatin1Char('\n') + reason, FeedbackStateError);
    setError(error, failure);
    return false;
}

bool writeStringArrayFile(const QString &path, const QStringList &strings, int code, const char *messageKey,
                          QuorvixError *error) {
    QVariantList list;
    for (const QString &s : strings)
        list.append(s);
    return writeUserFile(path, dataWithPropertyList(list, PropertyListXMLFormat), code, messageKey, error);
}

} // namespace quorvix
