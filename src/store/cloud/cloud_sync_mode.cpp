/*
 * Turns a sync mode into fixed text; the switch has no default, so a compiler can warn about a new
 * mode without a name.
 */
#include "store/cloud/cloud_sync_mode.h"

namespace quorvix {

QString cloudSyncModeName(CloudSyncMode mode) {
    switch (mode) {
    case CloudSyncMode::Poll:
        return QStringLiteral("Poll");
    case CloudSyncMode::Upload:
        return QStringLiteral("Upload");
    case CloudSyncMode::Sync:
        return QStringLiteral("Sync");
    case CloudSyncMode::GetMostRecentVersion:
        return QStringLiteral("GetMostRecentVersion");
    }
    return QString();
}

} // namespace quorvix
