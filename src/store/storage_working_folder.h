#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>

#include "platform/quorvix_error.h"
#include "store/mind_map_storage.h"

namespace quorvix {

class CustomImageStore;
class MapSlides;
class MindMap;

// The unpacked working copy of one map file that a cached or Files storage
// keeps in its own working folder: "mindmap.xml", "slides.xml" when the map
// has slides, and the pictures in "images". Unpacking checks the whole
// container before anything is written; committing writes the map there and
// answers the new container, which the storage then puts over its file.
//
// The files of the working copy are scratch copies (the folder is emptied at
// the next start anyway): each is replaced by a rename, but not flushed to
// the disk, so opening and saving a large map costs little more than reading
// and writing the container itself.
class StorageWorkingFolder {
public:
    explicit StorageWorkingFolder(const QString &directory);
    ~StorageWorkingFolder();
    StorageWorkingFolder(const StorageWorkingFolder &) = delete;
    StorageWorkingFolder &operator=(const StorageWorkingFolder &) = delete;

    // Fills the folder from container bytes (zip signature) or bare map XML.
    bool open(const QByteArray &data, QuorvixError *error = nullptr);
    // Writes the map (keeping the GUID it was loaded with) and its slides
    // into the folder and answers the container of both with the pictures
    // the map shows; null (with the error) when any step failed. A file of the
    // folder that cannot be written (its disk full or read-only) is removed
    // rather than left older than the container, which is made all the same.
    QByteArray commitMindMap(MindMap *mindMap, MapSlides *slides, QuorvixError *error = nullptr);

    QString directory() const { return m_directory; }
    QString mindMapFileName() const;
    QString slidesFileName() const;
    QUrl mindMapFileUrl() const { return QUrl::fromLocalFile(mindMapFileName()); }
    QUrl slidesFileUrl() const { return QUrl::fromLocalFile(slidesFileName()); }
    std::shared_ptr<CustomImageStore> imageStore() const { return m_imageStore; }

private:
    QString m_directory;
    std::shared_ptr<CustomImageStore> m_imageStore;
};

// A storage whose open map lives unpacked in a working folder of its own: the map's, the slides'
// and the pictures' files are the working folder's, and closing an open storage empties the
// folder when it lies below the providers' working folders.
class WorkingFolderStorage : public MindMapStorage {
public:
    WorkingFolderStorage(MindMapProvider *provider, const QString &storageId, const QString &cacheDirectory);
    ~WorkingFolderStorage() override;

    std::shared_ptr<CustomImageStore> imageStore() const override { return m_cache->imageStore(); }
    QString cacheMindMapFileName() const { return m_cache->mindMapFileName(); }
    QUrl mindMapFileUrl() const override { return m_cache->mindMapFileUrl(); }
    QString cacheSlidesFileName() const { return m_cache->slidesFileName(); }
    QUrl getSlidesFileUrl() const override { return m_cache->slidesFileUrl(); }
    QString cacheDirectory() const { return m_cacheDirectory; }

    // Unpacks the file again over the working folder when open; when it
    // cannot be read or unpacked, the working folder keeps what it held and
    // the answer is false.
    bool reopen() override;
    void close() override;
    QuorvixError openError() const override { return m_openError; }

protected:
    StorageWorkingFolder &workingFolder() const { return *m_cache; }
    // Unpacks the storage's file into the working folder (unpackFile()), keeping
    // the reason when it could not (see openError()).
    bool unpack();
    // Reads the storage's file and unpacks it into the working folder; false
    // (with the reason when there is one) when it could not be read or unpacked
    // (nothing in the folder changed then).
    virtual bool unpackFile(QuorvixError *error) = 0;

private:
    QString m_cacheDirectory;
    std::unique_ptr<StorageWorkingFolder> m_cache;
    QuorvixError m_openError;
};

} // namespace quorvix
