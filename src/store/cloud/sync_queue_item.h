#pragma once

#include <QDateTime>
#include <QString>

#include "store/cloud/cloud_sync_mode.h"

namespace quorvix {

// One file waiting in a cloud's sync queue. An item in mode Sync covers every
// mode; asking again for a queued file in another mode widens it to Sync.
// A failed item remembers how often it failed and when it may run again.
class SyncQueueItem {
public:
    SyncQueueItem() = default;
    SyncQueueItem(const QString &fileId, CloudSyncMode mode) : m_fileId(fileId), m_mode(mode) {}

    QString fileId() const { return m_fileId; }
    CloudSyncMode mode() const { return m_mode; }
    // True when the item's mode is that mode or Sync.
    bool isModeIncluded(CloudSyncMode mode) const { return m_mode == mode || m_mode == CloudSyncMode::Sync; }
    // Widens the item to Sync unless it already includes the mode.
    void includeMode(CloudSyncMode mode) {
        if (!isModeIncluded(mode))
            m_mode = CloudSyncMode::Sync;
    }

    // Failed attempts so far (0 for a fresh item).
    int attempts() const { return m_attempts; }
    void setAttempts(int attempts) { m_attempts = attempts; }
    // Not taken up before this time (invalid: at once).
    QDateTime notBefore() const { return m_notBefore; }
    void setNotBefore(const QDateTime &time) { m_notBefore = time; }

private:
    QString m_fileId;
    CloudSyncMode m_mode = CloudSyncMode::Poll;
    int m_attempts = 0;
    QDateTime m_notBefore;
};

} // namespace quorvix
