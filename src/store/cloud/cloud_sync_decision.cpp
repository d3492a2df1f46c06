/*
 * Chooses a sync action from the mode and the change flags, and derives conflict copy names;
 * nothing here keeps state or touches files.
 */
#include "store/cloud/cloud_sync_decision.h"

namespace quorvix {

CloudSyncDecision::Action CloudSyncDecision::decide(CloudSyncMode mode, bool remoteChanged, bool localChanged,
                                                    bool editorModified) {
    if (mode == CloudSyncMode::GetMostRecentVersion) {
        // Only an untouched copy is refreshed before a user operation.
        return remoteChanged && !localChanged && !editorModified ? Action::Download : Action::Nothing;
    }
    if (remoteChanged) {
        if (localChanged || editorModified)
            return Action::ConflictCopy;
        return mode == CloudSyncMode::Upload ? Action::Nothing : Action::Download;
    }
    // The remote is unchanged here, so an upload overwrites no newer version; unsaved editor
    // changes alone send nothing.
    if (localChanged && mode != CloudSyncMode::Poll)
        return Action::Upload;
    return Action::Nothing;
}

std::pair<QString, QString> CloudSyncDecision::splitExtension(const QString &fileName) {
    const int slash = int(fileName.lastIndexOf(QLatin1Char('/')));
    // A missing character gives -1: "Plan" has dot -1 <= 0 and "a/.hidden" has dot 2 <= 2, so
    // neither has an extension.
    const int dot = int(fileName.lastIndexOf(QLatin1Char('.')));
    // A leading dot (".hidden") or a dot in a folder name is no extension.
    if (dot <= slash + 1)
        return {fileName, QString()};
    return {fileName.left(dot), fileName.mid(dot)};
}

QString CloudSyncDecision::conflictCopyName(const QString &fileName) {
    const auto [base, extension] = splitExtension(fileName);
    // The suffix goes before the extension, so the copy keeps its file type.
    return conflictCopyTitle(base) + extension;
}

QString CloudSyncDecision::conflictCopyTitle(const QString &title) {
    return title + QStringLiteral(" Conflict Copy");
}

} // namespace quorvix
