/*
 * Holds the Drive folder tree in memory on top of the framework's id-keyed folder cache, which
 * does the loading and writing. The constructor loads and the destructor flushes. What is added
 * here is the second fixed root for shared items, the lookup of a subfolder by name through an
 * index by parent, and the rule for which listing a folder keeps.
 */
#include "clouds/gdrive/gdrive_folder_cache.h"

#include <QStringList>

namespace quorvix {

const QString GDriveFolderCache::RootId = QStringLiteral("root");
const QString GDriveFolderCache::SharedWithMeId = QStringLiteral("sharedWithMe");
const QString GDriveFolderCache::RootFolderName = QStringLiteral("My Drive");
const QString GDriveFolderCache::SharedWithMeName = QStringLiteral("Shared with Me");

// ---- GDriveFolderCache ----

GDriveFolderCache::GDriveFolderCache(const QString &fileName) : CloudIdFolderCache(fileName) {
    load();
}

GDriveFolderCache::~GDriveFolderCache() {
    flush();
}

void GDriveFolderCache::rootsAssured() {
    // Both fixed folders get a null parent, not an empty one, because sameFolderText() tells the
    // two apart.
    rootFolder()->setParentId(QString());
    m_sharedRootFolder = m_items.value(SharedWithMeId);
    if (!m_sharedRootFolder)
        m_sharedRootFolder = makeFolder(SharedWithMeId);
    m_sharedRootFolder->setParentId(QString());
    m_sharedRootFolder->setName(SharedWithMeName);
}

void GDriveFolderCache::changed() {
    // The index groups folders by parent, so a change to the folders makes it stale; it is dropped
    // before the base class handles the change.
    m_childIndex.invalidate();
    CloudIdFolderCache::changed();
}

GDriveFolderInfoItem *GDriveFolderCache::findSubFolder(const QString &name,
                                                       const QString &parentFolderId) const {
    // The index is asked by parent, and the predicate checks the parent again along with the name.
    return m_childIndex
        .find(m_items, parentFolderId,
              [&](const GDriveFolderInfoItem &folder) {
                  return Ids::isParentId(folder.parentId(), parentFolderId) &&
                         folder.name().compare(name, Qt::CaseInsensitive) == 0;
              })
        .get();
}

QString GDriveFolderCache::buildPath(const QString &gdriveId, bool displayNames) const {
    return CloudIdFolderCache::buildPath(gdriveId, [&](const GDriveFolderInfoItem *folder) {
        // The shared root supplies its own first segment, so a folder B below it gives
        // "sharedWithMe/B", or "Shared with Me/B" for display. For other folders nullopt leaves
        // the segment to the base class.
        return folder == m_sharedRootFolder.get()
                   ? std::optional<QString>(displayNames ? folder->name() : SharedWithMeId)
                   : std::nullopt;
    });
}

void GDriveFolderCache::updateFolder(GDriveFolderInfoItem *folder, const QList<GDriveMetadata> &metadata,
                                     bool includesFiles) {
    if (!folder)
        return;
    // A folders-only listing never replaces a listing.
    if (includesFiles || !folder->items() || folder->items()->isEmpty())
        folder->setItems(metadata);
    // Runs for both kinds of listing, so a folders-only answer still updates the subfolders when
    // the stored listing was kept.
    updateSubFolders(folder, metadata);
}

} // namespace quorvix
