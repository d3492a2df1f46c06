#pragma once

#include <functional>

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QUrl>

#include <memory>

#include "platform/quorvix_error.h"
#include "store/mind_map_store_item.h"
#include "store/store_files.h"

namespace quorvix {

class CustomImageStore;
class MindMap;
class MindMapStoreFolder;
class QvrxArchiveReader;

// One map of the local store. It owns the map's files in the store folder (the
// map XML "<GUID>.qvrx", the slides "<GUID>.qvwx") and its thumbnail in the
// caches folder, and keeps the title, SHA-1 and has-pictures flag that the
// index cache remembers between runs. Every file it writes is replaced
// atomically: a failed write leaves the previous file as it was.
class MindMapInfoItem : public MindMapStoreItem {
public:
    // The id is the file name without its extension.
    static std::shared_ptr<MindMapInfoItem> create(MindMapStoreFolder *parent, const QString &fileName);

    // The file name (canonical decomposed form), or "".
    QString mindMapFile() const { return m_mindMapFile.isNull() ? QStringLiteral("") : m_mindMapFile; }
    QString mindMapFilePath() const;
    QUrl mindMapFileUrl() const;
    // The store folder joined with the id and the extension.
    QString associatedFilePath(const QString &extension) const;
    QString slidesFilePath() const;
    QUrl slidesFileUrl() const;
    QString thumbnailFilePath() const;

    // The map file's bytes; null when unreadable.
    QByteArray getMindMapData() const;
    // The map as a zipped container with its slides and the local pictures it
    // uses; null when any step failed.
    QByteArray getMindMapExportData() const;

    // The stored title, or the localized unnamed-map text when none was set.
    QString title() const override;
    // Open editors save first; then the map file is read, given the title and
    // committed. False with *error when an editor's edits of this map cannot be
    // saved, or the file cannot be read as a map or written; the map then stays
    // as it was.
    bool setCustomTitle(const QString &title, QuorvixError *error = nullptr);
    // The user knows a stored map by its title: a file of it that could not be written
    // (*error a StoreErrorWriteFailed) is said by that title, the given one or else the
    // item's, never by the store's own file name. Other errors stay as they are.
    void nameMapInWriteError(QuorvixError *error, const QString &title = QString()) const;
    int compareDate(const MindMapStoreItem &other) const override;

    QString sha1() const { return m_sha1; }
    void setSha1(const QString &sha1);
    // The upper-case hexadecimal SHA-1 of the data.
    void updateSha1(const QByteArray &data);
    bool containsImages() const { return m_containsImages; }
    void setContainsImages(bool containsImages) { m_containsImages = containsImages; }
    // The map file's modification date, read once; null when unreadable.
    QDateTime lastModified() const;

    // Writes the map as plain map XML carrying this id and takes title, SHA-1
    // and has-pictures flag from it. False with *error when it could not be
    // serialised or written; the previous file then stays. With `flushedToDisk`
    // false the caller flushes it (flushStoreFileToDiskMeanwhile()).
    bool commitMindMap(MindMap *mindMap, QuorvixError *error = nullptr, bool flushedToDisk = true);
    // Checks data found on disk or brought in from outside against the item,
    // rewriting the file in the current form (plain XML, version 3, this id)
    // when it is not (a later version's map stays as it is); a container's pictures and slides are taken in first (it
    // stays as it is when its slides cannot be written). False for no data or
    // a container without a map.
    bool synchronizeWithFileData(const QByteArray &data);
    bool synchronize();
    // Replaces the map file with the XML and announces an outside commit.
    bool commitQvrxXmlData(const QByteArray &xml);
    // Plain XML, or a container whose pictures, map and slides are taken in.
    bool commitExternalData(const QByteArray &data);
    // The pictures of a container this map came in go into the store's picture
    // store and its slides (when it has any) become the map's; false when the
    // slides could not be written.
    bool takeContainerExtras(QvrxArchiveReader &reader) const;
    // An empty new map with this id whose central theme reads the text (the
    // default central-theme text when none is given); false with *error when
    // it could not be written.
    bool saveDefaultData(const QString &themeText = QString(), QuorvixError *error = nullptr);
    // Removes the map file (only with the extension "qvrx"), the slides, the
    // older companion file and the thumbnail. A map file that cannot be removed
    // leaves every file as it was: false, with the system's reason in *reason.
    // Failures with the other files are ignored.
    bool deleteAssociatedFiles(QString *reason = nullptr);

    QImage thumbnail() override;
    // The same, but while an editor shows this map it is drawn from memory, never
    // read again: a large one answers the empty map's picture now and reaches
    // `done` later.
    QImage thumbnail(QObject *receiver, std::function<void(const QImage &)> done);
    QImage defaultThumbnail() override;
    void deleteThumbnail();
    // Adds the names of the pictures the map refers to (only when it has any);
    // false when it has some but its file could not be scanned. Reads the map
    // file only, so it may run on a worker thread.
    bool collectReferencedImages(QSet<QString> &images) const;

    // Remembers the map file's size and modification time as the store last
    // read or wrote it.
    void noteFileStamp();
    void setFileStamp(const StoreFileStamp &stamp) { m_fileStamp = stamp; }
    StoreFileStamp fileStamp() const { return m_fileStamp; }
    // When the file's size or time moved since then and its bytes are no
    // longer those the store knows (another SHA-1), the item takes the file in
    // as it is (title, SHA-1; synchronizeWithFileData) and answers true.
    bool checkForOutsideChange();

    // The picture store maps of the local store are read with.
    static std::shared_ptr<CustomImageStore> storeImageStore();

private:
    explicit MindMapInfoItem(const QString &fileName);
    void dropCachedDate() { m_lastModifiedKnown = false; }

    QString m_mindMapFile;
    QString m_sha1;
    mutable QDateTime m_lastModified;
    mutable bool m_lastModifiedKnown = false;
    bool m_containsImages = false;
    StoreFileStamp m_fileStamp;
};

using MindMapInfoItemPtr = std::shared_ptr<MindMapInfoItem>;

} // namespace quorvix
