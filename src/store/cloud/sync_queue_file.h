#pragma once

#include <QList>
#include <QString>

#include "platform/quorvix_error.h"
#include "store/cloud/sync_queue_item.h"

namespace quorvix {

// A file that could not be uploaded while the application quit; reported at
// the next start.
struct SyncQuitFailure {
    QString fileId;
    QString displayName;
    QString error;
};

// What a cloud's sync queue keeps between runs: the files still waiting (with
// their mode and failed attempts) and the uploads that failed at the last quit.
struct SyncQueueRecord {
    QList<SyncQueueItem> items;
    QList<SyncQuitFailure> quitFailures;
    bool isEmpty() const { return items.isEmpty() && quitFailures.isEmpty(); }
};

// The queue's file: JSON, written atomically. Reading skips entries that are
// not well formed (an unknown mode, an empty id) and answers an empty record
// for a missing or unreadable file.
class SyncQueueFile {
public:
    // `unreadable` (when given) tells a file that exists but cannot be read as
    // a queue of this version (damaged, too large, another version's).
    static SyncQueueRecord read(const QString &path, bool *unreadable = nullptr);
    // Moves an unreadable queue file aside, beside it ("<name>.unreadable",
    // then "<name>.unreadable-1", …); answers the new path, null when it stays.
    static QString setAside(const QString &path);
    // An empty record removes the file.
    static bool write(const QString &path, const SyncQueueRecord &record, QuorvixError *error = nullptr);
};

} // namespace quorvix
