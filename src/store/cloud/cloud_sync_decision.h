#pragma once

#include <QString>

#include <utility>

#include "base/file_helpers.h"
#include "store/cloud/cloud_sync_mode.h"

namespace quorvix {

// What a file synchronizer does with one file, decided the same way by every
// cloud from three facts: whether the remote file changed since the last
// synchronisation, whether the cached copy changed since then, and whether an
// open editor holds unsaved changes. No outcome ever lets one version replace
// another that changed too: when both sides changed, the local version goes
// up as a conflict copy beside the remote file and the remote version stays.
class CloudSyncDecision {
public:
    enum class Action {
        Nothing,      // already in step (or the mode does not ask for that direction)
        Download,     // the remote version replaces the unchanged cached copy
        Upload,       // the local version replaces the unchanged remote file
        ConflictCopy, // both changed: the local version becomes a new file beside it
    };

    //                       remote changed,     remote changed,  remote unchanged,  remote unchanged,
    //                       local changed or    local unchanged  local changed      local unchanged
    //                       editor modified
    // Poll                  conflict copy       download         nothing            nothing
    // Upload                conflict copy       nothing          upload             nothing
    // Sync                  conflict copy       download         upload             nothing
    // GetMostRecentVersion  nothing             download         nothing            nothing
    static Action decide(CloudSyncMode mode, bool remoteChanged, bool localChanged, bool editorModified);

    // The name of the conflict copy of a file: "Plan.qvrx" gives "Plan Conflict Copy.qvrx".
    static QString conflictCopyName(const QString &fileName);
    // The title of the conflict copy of a map: "Plan 1.5" gives "Plan 1.5 Conflict Copy".
    static QString conflictCopyTitle(const QString &title);
    // The first of name, "name (1).ext", "name (2).ext", … for which `taken` answers false.
    template <class Taken> static QString uniqueFileName(const QString &fileName, Taken taken) {
        const auto [base, extension] = splitExtension(fileName);
        return firstFreeName(fileName, {base, extension}, taken);
    }

    // The base name and the extension with its dot ("" when there is none).
    static std::pair<QString, QString> splitExtension(const QString &fileName);
};

} // namespace quorvix
