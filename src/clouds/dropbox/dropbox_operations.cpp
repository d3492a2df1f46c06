// The Dropbox service's user operations: those on a file's newest version
// through the downloader, the user tasks that change the folder tree, and
// the local bookkeeping when a folder or an open map disappears.

#include "clouds/dropbox/dropbox.h"

#include <algorithm>

#include "clouds/dropbox/dropbox_tasks.h"
#include "clouds/kit/cloud_path_commands.h"
#include "model/feedback_center.h"
#include "platform/string_table.h"
#include "store/editor_interface.h"
#include "store/editor_interfaces.h"
#include "store/mind_map_storage.h"
#include "store/object_format.h"

namespace quorvix {

namespace {

Dropbox::RecentMapsSource &recentMapsSlot() {
    // A local static is built on first use, so the source can be set or read at any point of
    // start-up. The setter and recentMaps share this one object.
    static Dropbox::RecentMapsSource source;
    return source;
}

// Brings both spellings of a folder to one form for comparing: "/Work" and "/Work/" give "/Work/",
// and "/" stays as it is.
QString withTrailingSlash(const QString &folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// A name the user typed for a file or folder: one path component, not blank.
bool isPlainName(const QString &name) {
    return !name.trimmed().isEmpty() && isPlainCloudName(name);
}

} // namespace

void Dropbox::setRecentMapsSource(RecentMapsSource source) {
    recentMapsSlot() = std::move(source);
}

QList<std::pair<QString, QString>> Dropbox::recentMaps() {
    // Calling an empty std::function would throw, so an unset source counts as having no recent
    // maps.
    return recentMapsSlot() ? recentMapsSlot()() : QList<std::pair<QString, QString>>();
}

// ---- operations on the newest version ----

void Dropbox::openMindMap(const QString &fileId, const QVariant &info, const QString &editorId) {
    if (openCachedMindMap(fileId, info, editorId))
        return;
    openMindMapThroughDownloader(fileId, info, editorId);
}

void Dropbox::copyToCloud(const QString &path, MindMapProvider *targetProvider,
                          const QString &targetDirectory) {
    // The downloader is checked first, so editors are not made to commit for a copy that cannot
    // start. If committing fails, nothing is copied.
    if (!checkDownloaderAvailable() || !EditorInterfaces::commitAllEditorsSavingMaps(provider().get(), {path}))
        return;
    QVariantMap userInfo{{QStringLiteral("operation"), 5}, {QStringLiteral("sourcePath"), path}};
    if (targetProvider)
        userInfo.insert(QStringLiteral("targetProvider"), targetProvider->id());
    // Tests for null and not for empty: an empty directory that is not null is still passed on.
    if (!targetDirectory.isNull())
        userInfo.insert(QStringLiteral("targetDirectory"), targetDirectory);
    startDownloaderOperation(path, userInfo);
}

// ---- user tasks ----

void Dropbox::deleteFromCloud(const QString &id, bool isFolder, const QString &parentFolderId) {
    (void)parentFolderId;
    const QString path = cloudPathWithoutTrailingSlash(id);
    // The root itself is never deleted.
    if (path.isEmpty() || path == QLatin1String("/"))
        return;
    // startUserTask may give no task; the request is then dropped without further effect.
    if (auto task = startUserTask<DropboxDeleteTask>(this, this))
        task->deleteFromDropbox(path, isFolder);
}

void Dropbox::addFolder(const QString &name, const QString &parentFolderId) {
    if (!isPlainName(name))
        return;
    if (auto task = startUserTask<DropboxAddFolderTask>(this, this))
        task->addFolder(cloudJoinPath(parentFolderId, name));
}

// A rename is a move within the same parent, taken from the path itself: "/Work/a.qvrx" renamed to
// "b.qvrx" moves to "/Work/b.qvrx". The checks, including the one for a busy user task, come
// before the editors are committed, so a refused rename leaves them alone.
void Dropbox::renameFile(const QString &id, bool isFolder, const QString &currentName, const QString &newName,
                         const QString &parentFolderId) {
    (void)parentFolderId;
    const QString path = cloudPathWithoutTrailingSlash(id);
    // A change of letter case alone is a rename too.
    if (path.isEmpty() || path == QLatin1String("/") || newName.isEmpty() || newName == currentName ||
        !isPlainName(newName) || isUserTaskBusy())
        return;
    EditorInterfaces::commitAllEditors();
    if (auto task = startUserTask<DropboxMoveTask>(this, this))
        task->moveSourcePath(path, cloudJoinPath(dropboxParentFolder(path), newName), isFolder);
}

void Dropbox::moveFile(const QString &id, bool isFolder, const QString &fromFolder, const QString &toFolder) {
    (void)fromFolder;
    const QString path = cloudPathWithoutTrailingSlash(id);
    if (path.isEmpty() || path == QLatin1String("/") || isUserTaskBusy())
        return;
    EditorInterfaces::commitAllEditors();
    // The item keeps its own name: "/Work/a.qvrx" moved to "/Old" becomes "/Old/a.qvrx".
    if (auto task = startUserTask<DropboxMoveTask>(this, this))
        task->moveSourcePath(path, cloudJoinPath(toFolder, cloudPathName(path)), isFolder);
}

// ---- local bookkeeping ----

void Dropbox::folderGoneFromCloud(const QString &folder) {
    // directoryDeleted follows only when the helper returns true; it is given copyChangedHere as
    // its test for records with local changes.
    if (keepChangesBelowGoneCloudFolder(m_fileInfo.get(), m_provider.get(), folder, &DropboxFileInfoCache::normalizeKey,
                                        [this](const DropboxFileInfoItem &record) { return copyChangedHere(record); }))
        directoryDeleted(folder);
}

// Needs the complete listing of the folder, since an open map missing from it is treated as gone
// from the cloud. The first pass goes through all editors and gathers one decision per map; only
// then does the second pass keep or delete, so an edit in any editor can save the map.
void Dropbox::folderContentsLoaded(const QList<DropboxMetadata> &entries, const QString &folder) {
    m_browsingCache->put(folder, entries);
    const QString folderKey = withTrailingSlash(folder);
    struct Gone {
        QString path;
        bool keepAsNew;
    };
    QList<Gone> gone;
    for (EditorInterface *editor : EditorInterfaces::getEditorInterfaces()) {
        MindMapStorage *storage = editor->currentStorage();
        if (!storage || storage->provider() != m_provider.get())
            continue;
        const QString path = storage->id();
        // Only maps directly in this folder are judged: "/Work/Sub/a.qvrx" has the parent
        // "/Work/Sub", and a listing of "/Work" says nothing about it.
        if (withTrailingSlash(dropboxParentFolder(path)).compare(folderKey, Qt::CaseInsensitive) != 0)
            continue;
        const DropboxFileInfoItemPtr record = m_fileInfo->get(path);
        // A map never uploaded is not expected in the listing.
        if (!record || record->isNew() ||
            DropboxBrowsingCache::metadataContainsFilename(entries, cloudPathName(path)))
            continue;
        // Edits that never reached the service are not thrown away with the copy.
        const bool changedHere = editor->isEditorModified() || copyChangedHere(*record);
        // Two editors may show the same map. The flag only ever changes to true: if the first
        // editor is unmodified and the second has edits, the map is kept.
        const auto seen = std::find_if(gone.begin(), gone.end(), [&path](const Gone &g) {
            return g.path.compare(path, Qt::CaseInsensitive) == 0;
        });
        if (seen == gone.end())
            gone.append({path, changedHere});
        else if (changedHere)
            seen->keepAsNew = true;
    }
    FeedbackCenter &center = FeedbackCenter::feedbackCenter();
    for (const Gone &g : std::as_const(gone)) {
        if (g.keepAsNew) {
            const DropboxFileInfoItemPtr record = m_fileInfo->get(g.path);
            // The dates are carried over and only the revision is replaced, as the old one
            // belonged to a file the service no longer lists. This comes before the
            // synchronization requested below, which then finds the updated record.
            m_fileInfo->update(g.path, record->localModified(), record->lastAccessed(),
                               DropboxFileInfoItem::makeNewFileRev());
            center.showEditorNotification(
                m_provider->fileNotFoundOnCloudError(),
                stringWithObjectFormat(localizedString(QStringLiteral("db_remote_file_gone_kept_fmt")),
                                       {g.path}),
                FeedbackStateWarning);
            highPrioritySynchronizeFile(g.path);
            continue;
        }
        deleteLocalFile(g.path);
        center.showEditorNotification(m_provider->fileNotFoundOnCloudError(), g.path, FeedbackStateError);
    }
}

} // namespace quorvix
