/*
 * Saves a sync queue as versioned JSON and reads it back. Reading separates a missing file, which
 * is simply an empty queue, from one that exists but is refused, so that a caller can set the
 * latter aside before a write replaces it. The time before which an item may not run is not
 * stored: after a restart an item keeps its attempts but has no waiting time.
 */
#include "store/cloud/sync_queue_file.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include "base/file_helpers.h"
#include "platform/atomic_file.h"
#include "platform/quorvix_error_codes.h"
#include "store/store_files.h"

namespace quorvix {

namespace {

// Written into each file and required to match on reading, so raising it makes existing queue
// files unreadable.
constexpr int FormatVersion = 1;
// A stored queue is ours, but it is still a file: keep its size sane.
constexpr qint64 MaxFileSize = 64 * 1024 * 1024;
constexpr int MaxAttempts = 1000;

} // namespace

SyncQueueRecord SyncQueueFile::read(const QString &path, bool *unreadable) {
    SyncQueueRecord record;
    if (unreadable)
        *unreadable = false;
    QFile file(path);
    if (path.isEmpty() || !file.exists())
        return record;
    // Used only before the loops below fill the record, so a refused file always yields an empty
    // one.
    auto refuse = [&] {
        if (unreadable)
            *unreadable = true;
        return record;
    };
    // The size is checked before the content is loaded, so an oversized file is never read into
    // memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize)
        return refuse();
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parsed);
    const QJsonObject root = document.object();
    // A missing or non-numeric version reads as 0 and is refused like a wrong one.
    if (parsed.error != QJsonParseError::NoError || !document.isObject() ||
        root.value(QStringLiteral("version")).toInt() != FormatVersion)
        return refuse();
    for (const QJsonValue &value : root.value(QStringLiteral("items")).toArray()) {
        const QJsonObject object = value.toObject();
        const QString fileId = object.value(QStringLiteral("fileId")).toString();
        // A missing or non-numeric mode becomes -1. The range check then runs before the cast, and
        // a bad entry is skipped without giving up the rest of the queue.
        const int mode = object.value(QStringLiteral("mode")).toInt(-1);
        if (fileId.isEmpty() || mode < int(CloudSyncMode::Poll) || mode > int(CloudSyncMode::Sync))
            continue;
        SyncQueueItem item(fileId, CloudSyncMode(mode));
        // Keeps the count within 0 to 1000: a stored -3 becomes 0 and 5000 becomes 1000.
        item.setAttempts(std::clamp(object.value(QStringLiteral("attempts")).toInt(), 0, MaxAttempts));
        record.items.append(item);
    }
    for (const QJsonValue &value : root.value(QStringLiteral("quitFailures")).toArray()) {
        const QJsonObject object = value.toObject();
        SyncQuitFailure failure{object.value(QStringLiteral("fileId")).toString(),
                                object.value(QStringLiteral("name")).toString(),
                                object.value(QStringLiteral("error")).toString()};
        // Only the id is required; a failure without a name or error text is kept with those
        // empty.
        if (!failure.fileId.isEmpty())
            record.quitFailures.append(failure);
    }
    return record;
}

QString SyncQueueFile::setAside(const QString &path) {
    return setStoreFileAside(path);
}

bool SyncQueueFile::write(const QString &path, const SyncQueueRecord &record, QuorvixError *error) {
    if (path.isEmpty()) {
        setError(error, QuorvixErrorWithDetails(CloudSyncQueueWriteError, QStringLiteral("No queue file")));
        return false;
    }
    if (record.isEmpty()) {
        // A file that is already absent counts as success; only a failed removal is an error.
        if (!QFile::exists(path) || QFile::remove(path))
            return true;
        setError(error, QuorvixErrorWithDetails(CloudSyncQueueWriteError, path));
        return false;
    }
    QJsonArray items;
    for (const SyncQueueItem &item : record.items) {
        // The mode is stored as its enum number, so renumbering CloudSyncMode would change the
        // meaning of queues already on disk.
        items.append(QJsonObject{{QStringLiteral("fileId"), item.fileId()},
                                 {QStringLiteral("mode"), int(item.mode())},
                                 {QStringLiteral("attempts"), item.attempts()}});
    }
    QJsonArray failures;
    for (const SyncQuitFailure &failure : record.quitFailures) {
        failures.append(QJsonObject{{QStringLiteral("fileId"), failure.fileId},
                                    {QStringLiteral("name"), failure.displayName},
                                    {QStringLiteral("error"), failure.error}});
    }
    const QJsonObject root{{QStringLiteral("version"), FormatVersion},
                           {QStringLiteral("items"), items},
                           {QStringLiteral("quitFailures"), failures}};
    QString reason;
    if (!writeFileAtomically(path, QJsonDocument(root).toJson(QJsonDocument::Compact), &reason)) {
        setError(error, QuorvixErrorWithDetails(CloudSyncQueueWriteError, path, reason));
        return false;
    }
    return true;
}

} // namespace quorvix
