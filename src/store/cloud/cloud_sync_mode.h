#pragma once

#include <QString>

namespace quorvix {

// What a file synchronizer is asked to do with one file.
enum class CloudSyncMode : qint32 {
    Poll = 0,                 // an open map: fetch a newer version when there is one
    Upload = 1,               // send local changes up (the quit-time sync)
    Sync = 2,                 // both directions (periodic and manual sync)
    GetMostRecentVersion = 3, // the newest version before a user operation; never queued
};

// "Poll", "Upload", "Sync", "GetMostRecentVersion"; null for another value.
QString cloudSyncModeName(CloudSyncMode mode);

} // namespace quorvix
