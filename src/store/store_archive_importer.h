#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

#include "formats/unzip_archive.h"
#include "platform/quorvix_error.h"
#include "platform/xml_element.h"
#include "store/mind_map_store_folder.h"
#include "store/mind_map_store_import_result.h"

namespace quorvix {

class MindMapStore;

// Merges a store archive into the local store. Only files that do not exist
// yet are extracted: map files ("qvrx"), slides ("qvwx") and custom style
// sheets ("qvrstyle") go into the store folder, pictures ("images/<key>.png")
// into the local image store. New maps wait in a holding folder outside the
// tree until the archive's folder index places them; the user's own maps and
// folders never move.
//
// The archive comes from outside and is checked before anything is written:
// an entry whose name could leave its folder, a link, an encrypted entry or
// sizes past the caps refuse the whole archive. Entries of an accepted kind
// whose names the store would never make are left out and counted. Files are
// created exclusively (an existing name, even a dangling link, is never
// written through) and appear whole or not at all. An archive whose folder
// index holds more folders than `maximumFolders()` allows for its maps is
// refused whole, before anything is extracted.
class StoreArchiveImporter : public UnzipArchive {
public:
    explicit StoreArchiveImporter(MindMapStore *store); // initWithStore:
    // Empties the holding folder into the root, in case an import stopped early.
    ~StoreArchiveImporter() override;

    // The import; none when it failed (*error says why). What was extracted
    // and registered before a failure stays and is placed into the tree. A
    // file that is not a zip file imports nothing and gives all counts 0.
    std::optional<MindMapStoreImportResult> importStore(const QString &archivePath,
                                                        QuorvixError *error = nullptr);

    // Moves every map still in the holding folder to the end of the root.
    void removeImportFolder();
    // Whether to extract an accepted entry to the target (counts a skipped or refused one).
    bool shouldExtractFile(const QString &targetPath, const QString &extension,
                           const QDateTime &zippedFileDate, bool isCustomImage);
    // The archive's "folder-index.xml" (found ignoring case), or null.
    QByteArray readFolderIndexData();
    void mergeFolderIndex();
    void mergeFolderElement(const XmlElement &element, MindMapStoreFolder *folder);

    MindMapStoreFolder *importFolder() const { return m_importFolder.get(); }

    // The folders an archive with this many map entries may bring: a few thousand, more for an
    // archive of many maps.
    static qint64 maximumFolders(qint64 mapEntries);

private:
    // Walks the whole directory: names, links, encryption and sizes.
    bool checkEntries(QuorvixError *error);
    // The folder index against maximumFolders(); false (error filled) beyond it.
    bool checkFolderIndex(QuorvixError *error);
    bool extractFiles(QuorvixError *error);
    // The folder that takes an archive folder of this id and name below `parent`, made when
    // there is none: by id anywhere in the tree, else by name among the parent's subfolders.
    MindMapStoreFolder *mergeTarget(MindMapStoreFolder *parent, const QString &id, const QString &name);

    bool m_error = false;
    bool m_refused = false; // the walk over the directory refused the archive
    int m_mindMaps = 0;
    int m_customStyles = 0;
    int m_customImages = 0;
    int m_skippedFiles = 0;
    int m_refusedFiles = 0;
    qint64 m_mapEntries = 0; // map entries of the archive's directory
    MindMapStore *m_store;
    // While the folder index is merged: the tree's folders by id (lower case), and the
    // subfolders of each folder merged into by title (the first of a title wins).
    QHash<QString, MindMapStoreFolder *> m_foldersById;
    QHash<MindMapStoreFolder *, QHash<QString, MindMapStoreFolder *>> m_subfoldersByTitle;
    MindMapStoreFolderPtr m_importFolder;
};

} // namespace quorvix
