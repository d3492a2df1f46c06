#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

#include "platform/quorvix_error.h"

namespace quorvix {

// Where MindMapImporter puts an imported map: the local store of maps. Items and folders are named
// by the store's own ids.
class MindMapImportStore {
public:
    virtual ~MindMapImportStore() = default;
    virtual bool containsMindMapWithGuid(const QString &guid) = 0;
    // One batch of store changes (index written and change announced once).
    virtual void beginUpdate() {}
    virtual void endUpdate() {}
    // Adds map data as a new map under the GUID, or under a new GUID when it is empty; answers the
    // new item's id, null on failure.
    virtual QString importMindMap(const QByteArray &data, const QString &guid) = 0;
    virtual void moveItemToFolder(const QString &itemId, const QString &folderId) = 0;
    // Replaces the data of the stored map with this GUID; answers its item id, null on failure.
    virtual QString commitExternalData(const QString &guid, const QByteArray &data) = 0;
    // A GUID no map of the store has, for a converted map to carry; empty when the store makes
    // its own when the map is added.
    virtual QString unusedGuid() { return QString(); }
};

// The user's answer when an imported map's GUID is already in the store.
enum class ImportConflictChoice {
    Overwrite, // the stored map takes the imported data
    ImportNew, // the import becomes a new map with a new GUID
    Cancel,    // nothing is imported
};

// Brings a file the user chose into the local store: PDF outlines and text outlines are converted
// to maps, maps of the program's formats go in as they are. A map keeps its GUID unless the store
// holds that GUID already (the user then chooses) or the GUID is not one of the program's own.
class MindMapImporter {
public:
    // Answers the new or replaced item's id, null when nothing was imported (no data, a file that is
    // no map in a known format, a conversion that failed, a cancelled import). `folderId` (may be
    // empty) is the store folder the new map goes into.
    static QString importMindMapFromData(const QByteArray &data, const QString &fileName,
                                         const QString &folderId, MindMapImportStore *store,
                                         QuorvixError *error = nullptr);

    // A file chosen for an outline import ("mm", "opml", "txt" by name) as the container of a new
    // map. Its content decides the format where it has a signature: a FreeMind or OPML file under
    // any of those names, an older map, a map document of ours, or a zipped map of ours (taken as it
    // is, pictures and all, once its document reads). Content without one is read in the format its
    // extension names. Empty, with *error saying why, when the file is none of them or does not
    // convert.
    static QByteArray outlineFileContainer(const QByteArray &data, const QString &fileName,
                                           QuorvixError *error = nullptr);

    // Whether the data (a zipped map of ours, or its bare map document) reads as a map; *error says
    // why not when the reader tells.
    static bool readsAsMindMap(const QByteArray &data, QuorvixError *error = nullptr);

    // The container of a new map that holds only the map document; empty for an empty document.
    static QByteArray containerOfMapDocument(const QByteArray &document);

    // MindMapFormatFreeMind or MindMapFormatOpml when the file's extension ("mm", "opml", in any
    // case) names that outline format and its first element is one of it: such a file is read
    // straight into a map. MindMapFormatUnknown for any other file.
    static int namedOutlineFormat(const QByteArray &data, const QString &fileName);

    // Asks the user what to do with a GUID that is already stored: an alert with the localized
    // "import_resolution_dialog_title" and "import_resolution_dialog_message" and the buttons
    // "import_resolution_dialog_overwrite", "import_resolution_dialog_importnew" and Cancel. The
    // application installs it; without one the import becomes a new map.
    using ConflictResolver = std::function<ImportConflictChoice(const QString &guid)>;
    static void setConflictResolver(ConflictResolver resolver);
};

} // namespace quorvix
