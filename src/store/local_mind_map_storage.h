#pragma once

#include <QString>

#include "store/mind_map_storage.h"

namespace quorvix {

class MindMapInfoItem;

// One open map of the local store, named by the map's GUID. It keeps no data
// of the map: every operation looks the map up again in the shared store, so
// the storage survives moves, renames and re-sorting of the tree.
class LocalMindMapStorage : public MindMapStorage {
public:
    // Made through MindMapStorage::make<LocalMindMapStorage>(provider, guid).
    LocalMindMapStorage(MindMapProvider *provider, const QString &guid) : MindMapStorage(provider, guid) {}

    std::shared_ptr<CustomImageStore> imageStore() const override;
    QString guid() const override { return id(); }
    // The map's single-line title, "" when the map is gone.
    QString title() const override;
    // The editor's central theme text becomes the map's title in lists at once.
    void centralThemeChanged(const QString &title) override;
    QUrl mindMapFileUrl() const override;
    QUrl getSlidesFileUrl() const override;
    QByteArray getMindMapExportData() const override;
    // Marks the storage open and takes the map's SHA-1 as seen by this storage,
    // after taking in a change another program made to the file. While open,
    // the map file is watched for writes in place.
    void open() override;
    void close() override;
    // Writes the map (atomically) and its slides. False when the map is gone or
    // could not be written: the old file stays, *error says why (when writing
    // failed) and the storage's SHA-1 is cleared.
    //
    // When the file holds a version this storage never saw (another program
    // replaced it and the store has not taken that in yet), that version stays:
    // the map goes into a new map of the same folder titled "<title> Conflict
    // Copy", the user is told which is which and the editor reloads.
    bool commitMindMap(MindMap *mindMap, MapSlides *slides, QuorvixError *error = nullptr) override;

    // The recycle-bin flag follows the map's folder; the delegate hears of changes.
    void updateRecyclerStatus();
    // Reports an outside change when the map's SHA-1 is no longer the one this
    // storage last saw (only while open and with a known SHA-1).
    void detectExternalChanges();

    QString sha1() const { return m_sha1; }
    void setSha1(const QString &sha1) { m_sha1 = sha1; }

private:
    std::shared_ptr<MindMapInfoItem> mapItem() const;
    bool commitConflictCopy(const MindMapInfoItem &item, MindMap *mindMap, MapSlides *slides,
                            QuorvixError *error);
    // Writes the map's slides beside its file, or removes the file when it has none.
    static bool writeSlidesFile(const MindMapInfoItem &item, MapSlides *slides, QuorvixError *error);

    QString m_sha1;
    // The SHA-1 of the version the editor started from: set when opened and
    // after each commit through this storage, kept after a failed one.
    QString m_baseSha1;
    QString m_watchedPath;
};

} // namespace quorvix
