/*
 * Holds what the one-file synchronizers share: the entry points, the saving of open editors and
 * the report to the delegate. Both entry points clear the previous run's localCopyOnServer and
 * lead to the virtual synchronizeFileId() with caller data, which a subclass overrides to do the
 * transfer.
 */
#include "store/cloud/cloud_file_synchronizer.h"

#include "store/editor_interface.h"
#include "store/editor_interfaces.h"
#include "store/mind_map_storage.h"

namespace quorvix {

CloudFileSynchronizer::~CloudFileSynchronizer() {
    m_delegate = nullptr;
}

void CloudFileSynchronizer::synchronizeFileId(const QString &fileId, CloudSyncMode mode) {
    m_localCopyOnServer.clear();
    // GetMostRecentVersion has its own entry point, which carries caller data. The range check
    // refuses integers cast to the enum from outside 0 to 3.
    if (mode == CloudSyncMode::GetMostRecentVersion || int(mode) < 0 || int(mode) > 3) {
        reportCompletion(fileId, QVariant(), QStringLiteral("Illegal mode"));
        return;
    }
    synchronizeFileId(fileId, mode, QVariant());
}

void CloudFileSynchronizer::getMostRecentVersionForFileId(const QString &fileId, const QVariant &userInfo) {
    m_localCopyOnServer.clear();
    synchronizeFileId(fileId, CloudSyncMode::GetMostRecentVersion, userInfo);
}

void CloudFileSynchronizer::synchronizeFileId(const QString &fileId, CloudSyncMode mode,
                                              const QVariant &userInfo) {
    (void)fileId;
    (void)mode;
    (void)userInfo;
}

bool CloudFileSynchronizer::commitEditorsOfFile(const MindMapProvider *provider, const QString &fileId) {
    bool modified = false;
    for (EditorInterface *editor : EditorInterfaces::getEditorInterfaces()) {
        MindMapStorage *storage = editor->currentStorage();
        if (!storage || !storage->isEqual(provider, fileId))
            continue;
        // Committed before the modified check, so that changes they put into the map are saved
        // with it.
        editor->commitModelessEditors();
        if (editor->isEditorModified())
            editor->commitEditor();
        // Asked again after the commit: still modified means that the save did not take. One such
        // editor makes the answer true, and the loop still goes on to the others.
        modified = modified || editor->isEditorModified();
    }
    return modified;
}

void CloudFileSynchronizer::reportCompletion(const QString &fileId, const QVariant &userInfo,
                                             const QString &error) {
    // Without a delegate the outcome is dropped.
    if (m_delegate)
        m_delegate->syncCompleted(this, fileId, userInfo, error);
}

} // namespace quorvix
