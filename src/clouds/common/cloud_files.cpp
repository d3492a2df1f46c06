/*
 * Reads and writes the clouds' local files and checks byte counts taken from JSON. Failures come
 * back as an empty array, false or nullopt, so callers need no exception handling for them.
 */
#include "clouds/common/cloud_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonValue>
#include <QUuid>

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "platform/atomic_file.h"

namespace quorvix {

namespace {

// The largest count a JSON number (a double) holds exactly.
constexpr qint64 largestExactJsonCount = qint64(1) << 53;

} // namespace

QByteArray readCloudIndexFile(const QString &fileName, qint64 sizeLimit) {
    if (fileName.isEmpty())
        return QByteArray();
    QFile file(fileName);
    // The size is checked before anything is read, so an oversized file is never loaded; one of
    // exactly `sizeLimit` bytes still is.
    if (!file.exists() || file.size() > sizeLimit || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool writeCloudFileAtomically(const QString &fileName, const QByteArray &data, const char *who) {
    // Empty data is refused, so an existing file is never replaced by an empty one.
    if (fileName.isEmpty() || data.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QString reason;
    if (!writeFileAtomically(fileName, data, &reason)) {
        qWarning("%s: %s", who, qPrintable(reason));
        return false;
    }
    return true;
}

std::optional<qint64> cloudJsonByteCount(const QJsonValue &value, bool textAllowed) {
    if (value.isString() && textAllowed) {
        bool ok = false;
        const qint64 count = value.toString().toLongLong(&ok);
        // Text must be a plain integer: "1e3" is refused here, while the JSON number 1e3 passes
        // below as 1000.
        if (ok && count >= 0 && count <= largestExactJsonCount)
            return count;
        return std::nullopt;
    }
    if (!value.isDouble())
        return std::nullopt;
    // Compared as a double first: a conversion of a number beyond 64 bits is undefined.
    const double number = value.toDouble();
    // 1.5 fails against its floor of 1, and 1e300 fails the upper limit before any conversion.
    if (!std::isfinite(number) || number < 0 || number > double(largestExactJsonCount) ||
        number != std::floor(number))
        return std::nullopt;
    return qint64(number);
}

} // namespace quorvix
