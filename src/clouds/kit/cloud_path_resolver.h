#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include "clouds/kit/cloud_user_task.h"

namespace quorvix {

// The base of the path resolvers of the id-keyed drives, which turn a
// path-based link ("/Maps/Plan.qvrx") into the id of the file: the path, the
// caller's tag, info and editor id handed back unchanged, and the progress
// text while the drive is asked. A resolver says how it asks its drive and
// whom it tells.
class CloudPathResolverTask : public CloudBusyTask<CloudTask> {
public:
    CloudPathResolverTask(const QString &filePath, int tag, const QVariant &info, const QString &editorId);

    // The folder names of a folder path, the top-most last.
    static QStringList buildFolderStack(const QString &folderPath);

    QString filePath() const { return m_filePath; }
    int tag() const { return m_tag; }
    QVariant info() const { return m_info; }
    QString editorId() const { return m_editorId; }

protected:
    QString progressText() const override;

    QString m_filePath;
    int m_tag;
    QVariant m_info;
    QString m_editorId;
};

// Walks down the cached folders from `folderId` while the folder cache knows
// the next name of `stack` (the top-most last; names matched as the cache's
// findSubFolder matches them), taking each name it found off the stack.
// Returns the folder it reached; `idOf` gives a cached folder's id.
template <class Folders, class IdOf>
QString descendCachedCloudFolders(const Folders *folders, QString folderId, QStringList &stack, IdOf idOf) {
    while (!stack.isEmpty()) {
        const auto *sub = folders->findSubFolder(stack.last(), folderId);
        if (!sub)
            break;
        folderId = idOf(*sub);
        stack.removeLast();
    }
    return folderId;
}

} // namespace quorvix
