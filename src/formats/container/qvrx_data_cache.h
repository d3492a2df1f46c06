#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

#include "platform/quorvix_error.h"

namespace quorvix {

class CustomImageStore;
class MapSlides;
class MindMap;

// An unpacked working copy of one map document in a folder of its own:
// "mindmap.xml", "slides.xml" when the document has slides, and the picture
// folder "images". It unpacks container data or stores bare map XML, lets a
// map be committed to its files, and packs everything again into container data.
//
// The folder is handed over by its creator and deleted with everything in it
// when the cache is released, but only when it lies below the cache root (see
// cacheRootDirectory()) and is no symbolic link; links inside it are removed,
// never followed.
class QvrxDataCache {
public:
    // Bits of the working copy's states.
    enum State : quint64 {
        MapFileValid = 1,
        SlidesFileValid = 2,
        ImagesInPlace = 4,
    };

    explicit QvrxDataCache(const QString &cacheDirectory); // initWithCacheDirectory
    ~QvrxDataCache();
    QvrxDataCache(const QvrxDataCache &) = delete;
    QvrxDataCache &operator=(const QvrxDataCache &) = delete;

    // The folder below which working folders live and may be deleted: set by
    // the program at start, else the user's cache location followed by
    // "Map Caches".
    static QString cacheRootDirectory();
    static void setCacheRootDirectory(const QString &directory);
    // A new empty working folder below the cache root, with a unique name;
    // null when it cannot be made.
    static QString createCacheDirectory();
    // Whether the folder may be deleted by a cache: an existing folder, no
    // link, strictly below the cache root.
    static bool isDeletableCacheDirectory(const QString &directory);

    // Fills the folder from container data (with the zip signature) or bare
    // map XML (anything else).
    bool open(const QByteArray &data, QuorvixError *error = nullptr);
    // Unpacks a container. A container without a map document opens (packing
    // it then answers null); a damaged map or slides entry or an unsafe entry
    // name fails the whole unpacking, and the map file is then not written. A
    // damaged picture, or one not named by its contents, is left out and
    // reported to the feedback centre.
    bool openZipDocument(const QByteArray &data, QuorvixError *error = nullptr);

    // Writes the map (with the GUID it was loaded with) and its slides into
    // the folder and remembers the pictures it references. False when the map
    // XML or the slides could not be written.
    bool commitMindMap(MindMap *map, MapSlides *slides, QuorvixError *error = nullptr);

    // The container of the working copy; null without a valid map file or
    // when packing failed (a container past 4 GiB, for one).
    QByteArray getQvrxData(QuorvixError *error = nullptr);
    QByteArray getMindMapExportData(QuorvixError *error = nullptr) { return getQvrxData(error); }
    // The contents of "mindmap.xml"; null when missing.
    QByteArray getMindMapXMLData() const;

    QString cacheMindMapFileName() const;
    QString cacheSlidesFileName() const;
    QUrl mindMapFileUrl() const;
    QUrl getSlidesFileUrl() const;

    quint64 states() const { return _states; }
    const std::shared_ptr<CustomImageStore> &imageStore() const { return _imageStore; }
    QString cacheDirectory() const { return _cacheDirectory; }
    void setCacheDirectory(const QString &directory) { _cacheDirectory = directory; }
    // The pictures to pack; none set means every picture in the folder.
    const std::optional<QSet<QString>> &imageHashes() const { return _imageHashes; }
    void setImageHashes(const std::optional<QSet<QString>> &hashes) { _imageHashes = hashes; }

    // The largest container packed (for tests; at most the format's 4 GiB).
    void setMaximumArchiveSize(quint64 size) { _maximumArchiveSize = size; }

private:
    quint64 _states = 0;
    std::shared_ptr<CustomImageStore> _imageStore;
    QString _cacheDirectory;
    std::optional<QSet<QString>> _imageHashes;
    quint64 _maximumArchiveSize = 0;
};

} // namespace quorvix
